import type { HubConnection } from '@microsoft/signalr';
import { apiBaseUrl } from '../../core/config';
import { translate } from '../../core/i18n';
import { normalizeChannelTagCounts, normalizeNotification, type RawNotification } from '../../core/notifications/records';
import { showDesktopNotification } from '../../core/notifications/desktop';
import type { ConversationSummary, FriendsOverview, Message, MessageReaction, VoiceParticipant } from '../../core/records';
import { joinVoiceChannel, leaveVoiceChannel, refreshConversationVoiceParticipants, syncServerVoiceMuteState } from '../../core/services';
import { fetchWithAuth, useAuthStore } from '../../core/session';
import {
  firstTextChannelId,
  isPresence,
  loadServerBundle,
  toast,
  useChannelMessageStore,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useReadStateStore,
  useServerStore,
  useVoiceStore,
} from '../../core/stores';
import { getStoredUserId, leaveChannel, leaveServer, trackTyping } from './hubConnection';
import { reconcileReactionEvent } from '../reactions/pendingReactions';
import { placeKeyOf } from '../reactions/reactionScope';

/** What a handler gets: the event's one argument, a JSON object from the hub. Handlers return nothing. */
export type HubEventHandler = (payload: unknown) => void;

type Payload = Record<string, unknown>;

const tag = '[signalr]';

// ---------------------------------------------------------------------------
// Reading payloads: an event without the fields it needs is ignored, never half applied.

class Malformed extends Error {}

function objectOf(payload: unknown): Payload {
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) throw new Malformed('not an object');
  return payload as Payload;
}

function id(payload: Payload, key: string): string {
  const value = payload[key];
  if (typeof value !== 'string' || value === '') throw new Malformed(`no ${key}`);
  return value;
}

function flag(payload: Payload, key: string): boolean {
  const value = payload[key];
  if (typeof value !== 'boolean') throw new Malformed(`no ${key}`);
  return value;
}

function listOf<T>(payload: Payload, key: string): T[] {
  const value = payload[key];
  if (!Array.isArray(value)) throw new Malformed(`no ${key}`);
  return value as T[];
}

const optionalText = (payload: Payload, key: string): string | undefined =>
  typeof payload[key] === 'string' ? (payload[key] as string) : undefined;

function messageOf(payload: unknown, place: 'channelId' | 'conversationId'): Message {
  const message = objectOf(payload);
  id(message, 'id');
  id(message, place);
  return message as unknown as Message;
}

// ---------------------------------------------------------------------------
// Requests

const jsonHeaders = { 'Content-Type': 'application/json' };

async function getJson<T>(path: string): Promise<T | null> {
  try {
    const response = await fetchWithAuth(`${apiBaseUrl}${path}`, { headers: jsonHeaders });
    if (!response || !response.ok) return null;
    return (await response.json()) as T;
  } catch {
    return null;
  }
}

export async function reloadFriendsOverview(): Promise<void> {
  const overview = await getJson<FriendsOverview>('/friends');
  if (overview) useFriendsStore.getState().applyOverview(overview);
}

export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const summary = await getJson<ConversationSummary>(`/conversations/${encodeURIComponent(conversationId)}`);
  if (summary) useConversationStore.getState().upsertConversationSummary(summary);
}

function markNotificationsReadQuietly(body: { notificationIds: string[] }): void {
  void fetchWithAuth(
    `${apiBaseUrl}/notifications/read`,
    { method: 'POST', headers: jsonHeaders, body: JSON.stringify(body) },
    { minValiditySeconds: 30 },
  ).catch(() => undefined);
}

// ---------------------------------------------------------------------------
// Effects

/** Counts a channel message as unread unless it is the user's own or the user reads that channel at its bottom. */
export function countAsUnread(message: Message): void {
  const channelId = message.channelId;
  if (!channelId) return;
  if (message.authorId === useAuthStore.getState().user?.id) return;
  const { viewportChannelId, viewportAtBottom, incrementFromMessage } = useReadStateStore.getState();
  if (viewportChannelId === channelId && viewportAtBottom) return;
  incrementFromMessage(channelId, message.id, message.createdAt);
}

function applyUserProfileUpdate(payload: Payload): void {
  const userId = id(payload, 'userId');
  const displayName = optionalText(payload, 'displayName');
  const avatarUrl = typeof payload.avatarUrl === 'string' || payload.avatarUrl === null ? (payload.avatarUrl as string | null) : undefined;
  const username = optionalText(payload, 'username') || undefined;
  const fields = { displayName, avatarUrl, username };
  const authorFields = { authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username };

  if (getStoredUserId() === userId) {
    const changes = Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined));
    useAuthStore.getState().updateUser(changes);
  }
  useServerStore.getState().updateMemberProfile(userId, fields);
  useChannelMessageStore.getState().updateAuthorProfile(userId, authorFields);
  useFriendsStore.getState().updateUserProfile(userId, fields);
  useConversationStore.getState().updateUserProfile(userId, authorFields);
  useVoiceStore.getState().updateUserProfile(userId, { displayName, avatarUrl });
}

async function refreshServerStructure(serverId: string): Promise<void> {
  let channels;
  try {
    channels = await loadServerBundle(serverId);
  } catch {
    return;
  }
  const servers = useServerStore.getState();
  if (servers.activeServerId !== serverId) return;
  const fallback = firstTextChannelId(channels);
  const isText = (channelId: string | null) => channels.some((channel) => channel.id === channelId && channel.type === 'text');
  if (!isText(servers.activeTextChannelId)) servers.setActiveTextChannel(fallback);
  const { activeChannelId } = useServerStore.getState();
  if (activeChannelId !== null && !channels.some((channel) => channel.id === activeChannelId)) {
    useServerStore.getState().setActiveChannel(fallback);
  }
}

function removeServerEverywhere(serverId: string): void {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((channel) => channel.id));
  const voiceChannelId = useVoiceStore.getState().activeChannelId;
  if (voiceChannelId !== null && channelIds.has(voiceChannelId)) void leaveVoiceChannel().catch(() => undefined);
  if (servers.activeChannelId !== null && channelIds.has(servers.activeChannelId)) {
    void leaveChannel(servers.activeChannelId).catch(() => undefined);
  }
  void leaveServer(serverId).catch(() => undefined);
  servers.removeServer(serverId);
}

function freshParticipant(payload: Payload, userId: string): VoiceParticipant {
  return {
    userId,
    displayName: optionalText(payload, 'displayName') ?? userId,
    avatarUrl: optionalText(payload, 'avatarUrl') ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

function applyNotification(payload: unknown): void {
  const raw = objectOf(payload);
  id(raw, 'id');
  const notification = normalizeNotification(raw as unknown as RawNotification);
  if (notification.actorId !== null && notification.actorId === getStoredUserId()) return;
  const notifications = useNotificationStore.getState();
  if (!notification.isRead && notification.channelId !== null && notification.channelId === useServerStore.getState().activeChannelId) {
    notifications.markNotificationAsRead(notification.id);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  const { activeConversationId } = useConversationStore.getState();
  if (!notification.isRead && notification.conversationId !== null && notification.conversationId === activeConversationId) {
    notifications.markConversationNotificationsAsRead(notification.conversationId);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  notifications.upsertNotification(notification);
  if (notification.type === 'friendRequest' || notification.type === 'friendAccepted' || notification.friendshipId) {
    void reloadFriendsOverview();
  }
  void showDesktopNotification(notification);
}

function forcedVoiceMove(payload: Payload): void {
  const from = id(payload, 'fromChannelId');
  const to = id(payload, 'toChannelId');
  if (useVoiceStore.getState().activeChannelId !== from) return;
  void joinVoiceChannel(to).catch((error: unknown) => {
    console.warn(`${tag} forced voice move failed`, error);
    toast.error(translate('signalr.voiceMoveFailed'));
  });
}

function voicePing(payload: Payload): void {
  const conversationId = id(payload, 'conversationId');
  const actorUserId = optionalText(payload, 'actorUserId');
  if (actorUserId && actorUserId === getStoredUserId()) return;
  void reloadConversationSummary(conversationId);
  void refreshConversationVoiceParticipants(conversationId).catch(() => undefined);
  const label = optionalText(payload, 'conversationName')?.trim() || translate('signalr.voicePingDefaultLabel');
  const actor = optionalText(payload, 'actorDisplayName')?.trim() || translate('common.unknown');
  toast.info(translate('signalr.voicePingInvite', { actor, label }));
}

function typingEntry(payload: Payload, placeKey: 'channelId' | 'conversationId') {
  const placeId = id(payload, placeKey);
  return {
    placeId,
    entry: {
      channelId: placeId,
      userId: id(payload, 'userId'),
      username: optionalText(payload, 'username') ?? '',
      displayName: optionalText(payload, 'displayName') ?? '',
    },
  };
}

// ---------------------------------------------------------------------------
// The table

const channelMessages = () => useChannelMessageStore.getState();
const conversations = () => useConversationStore.getState();
const serverId = (payload: unknown) => id(objectOf(payload), 'serverId');

function applyPresence(payload: unknown, friend: boolean): void {
  const p = objectOf(payload);
  const userId = id(p, 'userId');
  if (!isPresence(p.status)) throw new Malformed('no status');
  if (friend) useFriendsStore.getState().updateFriendStatus(userId, p.status);
  useServerStore.getState().updateMemberStatus(userId, p.status);
}

function applyVoiceState(payload: unknown, scope: 'channel' | 'conversation'): void {
  const p = objectOf(payload);
  const action = p.action;
  if (typeof action !== 'string') throw new Malformed('no action');
  const placeId = id(p, scope === 'channel' ? 'channelId' : 'conversationId');
  const userId = id(p, 'userId');
  const voice = useVoiceStore.getState();
  const live = scope === 'channel' ? voice.activeChannelId === placeId : voice.activeScope === 'conversation' && voice.activeConversationId === placeId;
  if (action === 'joined') {
    const participant = freshParticipant(p, userId);
    if (scope === 'channel') voice.upsertChannelParticipant(placeId, participant);
    else voice.upsertConversationParticipant(placeId, participant);
    if (live) useVoiceStore.getState().addParticipant(participant);
  } else {
    if (scope === 'channel') voice.removeChannelParticipant(placeId, userId);
    else voice.removeConversationParticipant(placeId, userId);
    if (live) useVoiceStore.getState().removeParticipant(userId);
  }
}

const table: ReadonlyArray<readonly [string, (payload: unknown) => unknown]> = [
  [
    'NewMessage',
    (payload) => {
      const message = messageOf(payload, 'channelId');
      const listed = (channelMessages().messages[message.channelId!] ?? []).some((held) => held.id === message.id);
      // A message already listed (fetched after a reconnect, say) is neither added nor counted again.
      if (listed) return;
      channelMessages().appendMessage(message);
      countAsUnread(message);
    },
  ],
  ['MessageUpdated', (payload) => channelMessages().updateMessage(messageOf(payload, 'channelId'))],
  [
    'MessageReactionUpdated',
    (payload) => {
      const p = objectOf(payload);
      const [channelId, messageId] = [id(p, 'channelId'), id(p, 'messageId')];
      const reactions = reconcileReactionEvent(placeKeyOf({ kind: 'channel', channelId }), messageId, listOf<MessageReaction>(p, 'reactions'));
      channelMessages().setMessageReactions(channelId, messageId, reactions);
    },
  ],
  [
    'MessageDeleted',
    (payload) => {
      const p = objectOf(payload);
      channelMessages().deleteMessage(id(p, 'channelId'), id(p, 'messageId'));
    },
  ],
  [
    'TypingStarted',
    (payload) => {
      const { placeId, entry } = typingEntry(objectOf(payload), 'channelId');
      trackTyping(placeId, entry);
    },
  ],
  ['PresenceChanged', (payload) => applyPresence(payload, false)],
  ['FriendPresenceChanged', (payload) => applyPresence(payload, true)],
  ['UserProfileUpdated', (payload) => applyUserProfileUpdate(objectOf(payload))],
  [
    'FriendshipUpdated',
    (payload) => {
      const directConversationId = optionalText(objectOf(payload), 'directConversationId');
      void reloadFriendsOverview();
      if (directConversationId) void reloadConversationSummary(directConversationId);
    },
  ],
  [
    'FriendshipRemoved',
    (payload) => {
      useFriendsStore.getState().removeFriend(id(objectOf(payload), 'userId'));
      void reloadFriendsOverview();
    },
  ],
  ['UserBlockUpdated', () => void reloadFriendsOverview()],
  ['ChannelLayoutChanged', (payload) => void refreshServerStructure(serverId(payload))],
  ['ServerRolesChanged', (payload) => void refreshServerStructure(serverId(payload))],
  ['ServerMembersChanged', (payload) => void refreshServerStructure(serverId(payload))],
  ['ServerUpdated', (payload) => void refreshServerStructure(serverId(payload))],
  ['ServerRemoved', (payload) => removeServerEverywhere(serverId(payload))],
  ['PlatformAccessRevoked', () => void useAuthStore.getState().logout().catch(() => undefined)],
  [
    'ServerMuteStateChanged',
    (payload) => {
      const p = objectOf(payload);
      const server = id(p, 'serverId');
      const isMuted = flag(p, 'isMuted');
      const ownId = getStoredUserId();
      if (ownId) useServerStore.getState().updateMemberMute(server, ownId, isMuted);
      void syncServerVoiceMuteState(server, isMuted).catch(() => undefined);
    },
  ],
  ['VoiceChannelMoveRequested', (payload) => forcedVoiceMove(objectOf(payload))],
  [
    'ServerTextMuteStateChanged',
    (payload) => {
      const p = objectOf(payload);
      const server = id(p, 'serverId');
      const isTextMuted = flag(p, 'isTextMuted');
      const ownId = getStoredUserId();
      if (ownId) useServerStore.getState().updateMemberTextMute(server, ownId, isTextMuted);
    },
  ],
  [
    'ServerTimeoutStateChanged',
    (payload) => {
      const p = objectOf(payload);
      const until = p.timedOutUntil;
      if (until !== null && typeof until !== 'string') throw new Malformed('no timedOutUntil');
      useServerStore.getState().updateMemberTimeout(id(p, 'serverId'), id(p, 'userId'), until);
    },
  ],
  [
    'ServerBanStateChanged',
    (payload) => {
      const p = objectOf(payload);
      const server = id(p, 'serverId');
      const userId = id(p, 'userId');
      const isActive = flag(p, 'isActive');
      const ownId = getStoredUserId();
      if (ownId && userId === ownId && isActive) removeServerEverywhere(server);
    },
  ],
  ['NotificationCreated', applyNotification],
  [
    'NotificationCountsUpdated',
    (payload) => {
      const p = objectOf(payload);
      const unreadCount = typeof p.unreadCount === 'number' ? p.unreadCount : 0;
      useNotificationStore.getState().applyCountsSnapshot({ unreadCount, channelTagCounts: normalizeChannelTagCounts(p.channelTagCounts) });
    },
  ],
  ['ConversationUpdated', (payload) => void reloadConversationSummary(id(objectOf(payload), 'conversationId'))],
  ['ConversationMessageCreated', (payload) => conversations().appendMessage(messageOf(payload, 'conversationId'))],
  ['ConversationMessageUpdated', (payload) => conversations().updateMessage(messageOf(payload, 'conversationId'))],
  [
    'ConversationMessageReactionUpdated',
    (payload) => {
      const p = objectOf(payload);
      const [conversationId, messageId] = [id(p, 'conversationId'), id(p, 'messageId')];
      const place = placeKeyOf({ kind: 'conversation', conversationId });
      conversations().setConversationMessageReactions(conversationId, messageId, reconcileReactionEvent(place, messageId, listOf<MessageReaction>(p, 'reactions')));
    },
  ],
  [
    'ConversationMessageDeleted',
    (payload) => {
      const p = objectOf(payload);
      conversations().deleteMessage(id(p, 'conversationId'), id(p, 'messageId'));
    },
  ],
  [
    'ConversationTypingStarted',
    (payload) => {
      const { placeId, entry } = typingEntry(objectOf(payload), 'conversationId');
      trackTyping(placeId, entry);
    },
  ],
  ['VoiceStateChanged', (payload) => applyVoiceState(payload, 'channel')],
  ['ConversationVoiceStateChanged', (payload) => applyVoiceState(payload, 'conversation')],
  ['ConversationVoicePingReceived', (payload) => voicePing(objectOf(payload))],
];

/**
 * Wraps a handler so that it returns nothing (the hub client would take a
 * returned value for an answer the server never asked for) and never throws
 * into the hub client: a payload it cannot use is ignored with a warning.
 */
function guarded(event: string, apply: (payload: unknown) => unknown): HubEventHandler {
  return (payload) => {
    try {
      apply(payload);
    } catch (error) {
      if (error instanceof Malformed) console.warn(`${tag} ignored ${event}: ${error.message}`, payload);
      else console.warn(`${tag} ${event} failed`, error);
    }
  };
}

/** One handler per server event, by the hub's event name, in the order they are registered. */
export const hubEventHandlers: ReadonlyMap<string, HubEventHandler> = new Map(table.map(([event, apply]) => [event, guarded(event, apply)]));

/** Registers every handler of the table on a connection; a torn-down connection takes them with it. */
export function registerHubHandlers(connection: Pick<HubConnection, 'on'>): void {
  for (const [event, handler] of hubEventHandlers) connection.on(event, handler);
}
