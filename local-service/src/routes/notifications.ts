// The notification centre: the list, the unread count, mentions per channel, and read-marking.
import type { Handler, ServiceCore } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { notificationAnswer } from '../wire/notifications.js';
import type { NotificationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';

const mentionTypes = new Set(['user_tagged', 'role_tagged']);

function ownNotifications(state: State, userId: string): NotificationRecord[] {
  return [...socialOf(state).notifications.values()]
    .filter((notification) => notification.userId === userId)
    .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || a.id.localeCompare(b.id));
}

const unreadCountOf = (state: State, userId: string) => ownNotifications(state, userId).filter((notification) => !notification.isRead).length;

const list: Handler = (ctx) => {
  const state = ctx.core.state;
  return ok(ownNotifications(state, me(ctx).id).map((notification) => notificationAnswer(state, notification)));
};

const unreadCount: Handler = (ctx) => ok({ unreadCount: unreadCountOf(ctx.core.state, me(ctx).id) });

function channelTagCountsOf(state: State, userId: string): Array<{ channelId: string; count: number }> {
  const counts = new Map<string, number>();
  for (const notification of ownNotifications(state, userId)) {
    if (notification.isRead || !notification.channelId || !mentionTypes.has(notification.type)) continue;
    counts.set(notification.channelId, (counts.get(notification.channelId) ?? 0) + 1);
  }
  return [...counts].map(([channelId, count]) => ({ channelId, count }));
}

const channelTagCounts: Handler = (ctx) => ok(channelTagCountsOf(ctx.core.state, me(ctx).id));

/** Tells all of a user's connections their new counts, as the service does after every change. */
export function publishNotificationCounts(core: ServiceCore, userId: string): void {
  core.publish(
    'NotificationCountsUpdated',
    { unreadCount: unreadCountOf(core.state, userId), channelTagCounts: channelTagCountsOf(core.state, userId) },
    { userId },
  );
}

function textOf(body: Record<string, unknown>, key: string): string | null {
  const value = body[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string' || value === '') throw new ApiError(400, 'request.invalid_body', `${key} must be a non-empty text.`);
  return value;
}

/** Marks read the caller's notifications named by exactly one of the four selectors. */
const markRead: Handler = (ctx) => {
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const body = bodyObject(ctx.body);
  const ids = body.notificationIds;
  if (ids !== undefined && (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string'))) {
    throw new ApiError(400, 'request.invalid_body', 'notificationIds must be a list of ids.');
  }
  const channelId = textOf(body, 'channelId');
  const conversationId = textOf(body, 'conversationId');
  const markAll = body.markAll === true;
  const selectors = [ids !== undefined, channelId !== null, conversationId !== null, markAll].filter(Boolean).length;
  if (selectors !== 1) throw new ApiError(400, 'request.invalid_body', 'Name notificationIds, channelId, conversationId or markAll.');
  const wanted = new Set(ids as string[] | undefined);
  const matches = (notification: NotificationRecord) =>
    markAll ||
    wanted.has(notification.id) ||
    (channelId !== null && notification.channelId === channelId) ||
    (conversationId !== null && notification.conversationId === conversationId);
  const now = nowIso(ctx.core);
  let changed = 0;
  for (const notification of ownNotifications(state, userId)) {
    if (notification.isRead || !matches(notification)) continue;
    notification.isRead = true;
    notification.readAt = now;
    changed += 1;
  }
  if (changed > 0) publishNotificationCounts(ctx.core, userId);
  return ok({ unreadCount: unreadCountOf(state, userId) });
};

export const notificationHandlers: Record<string, Handler> = {
  'GET /api/notifications': list,
  'GET /api/notifications/unread-count': unreadCount,
  'GET /api/notifications/channel-tag-counts': channelTagCounts,
  'POST /api/notifications/read': markRead,
};
