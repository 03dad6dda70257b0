import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppNotification } from '../notifications/records';
import { makeNotification } from '../test/storeFactories';
import { decrementCount, sortNotifications, useNotificationStore } from './notificationStore';

const store = () => useNotificationStore.getState();
const now = '2026-03-01T12:00:00.000Z';

function seed(notifications: AppNotification[], channelTagCounts: Record<string, number>, unreadCount: number) {
  store().applyCenterSnapshot({ notifications, channelTagCounts, unreadCount });
}

beforeEach(() => {
  store().reset();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(now));
});

afterEach(() => {
  vi.useRealTimers();
});

const unreadTag = makeNotification({ id: 'tag', channelId: 'c1', createdAt: '2026-01-02T00:00:00Z' });
const readTag = makeNotification({ id: 'read', channelId: 'c1', isRead: true, readAt: '2026-01-05T00:00:00Z', createdAt: '2026-01-01T00:00:00Z' });
const unreadFriend = makeNotification({ id: 'friend', type: 'friendRequest', channelId: null, serverId: null, createdAt: '2026-01-03T00:00:00Z' });
const unreadConversation = makeNotification({ id: 'conv', type: 'conversation', channelId: null, conversationId: 'k1', createdAt: '2026-01-04T00:00:00Z' });

describe('notification counts', () => {
  it.each<{ name: string; act: () => void; unread: number; counts: Record<string, number> }>([
    { name: 'upsert of a new unread one', act: () => store().upsertNotification(makeNotification({ id: 'new' })), unread: 4, counts: { c1: 2 } },
    { name: 'upsert of a known one that stays unread', act: () => store().upsertNotification({ ...unreadTag, body: 'edited' }), unread: 3, counts: { c1: 2 } },
    { name: 'upsert of a read one that becomes unread', act: () => store().upsertNotification({ ...readTag, isRead: false }), unread: 4, counts: { c1: 2 } },
    { name: 'upsert of an unread one that becomes read', act: () => store().upsertNotification({ ...unreadTag, isRead: true }), unread: 2, counts: { c1: 2 } },
    { name: 'markNotificationAsRead without a channel', act: () => store().markNotificationAsRead('friend'), unread: 2, counts: { c1: 2 } },
    { name: 'markNotificationAsRead of a channel tag', act: () => store().markNotificationAsRead('tag'), unread: 2, counts: { c1: 1 } },
    { name: 'markNotificationAsRead of an already read one', act: () => store().markNotificationAsRead('read'), unread: 3, counts: { c1: 2 } },
    { name: 'markNotificationAsRead of an unknown id', act: () => store().markNotificationAsRead('nope'), unread: 3, counts: { c1: 2 } },
    { name: 'markChannelNotificationsAsRead', act: () => store().markChannelNotificationsAsRead('c1'), unread: 2, counts: {} },
    { name: 'markChannelNotificationsAsRead of a channel with no listed notification', act: () => store().markChannelNotificationsAsRead('c2'), unread: 3, counts: { c1: 2 } },
    { name: 'markConversationNotificationsAsRead', act: () => store().markConversationNotificationsAsRead('k1'), unread: 2, counts: { c1: 2 } },
    { name: 'markAllNotificationsAsRead', act: () => store().markAllNotificationsAsRead(), unread: 0, counts: {} },
  ])('$name', ({ act, unread, counts }) => {
    seed([readTag, unreadTag, unreadFriend, unreadConversation], { c1: 2, c2: 0 }, 3);
    act();
    expect(store().unreadCount).toBe(unread);
    expect(store().channelTagCounts).toEqual(counts);
    const times = store().notifications.map((notification) => Date.parse(notification.createdAt));
    expect(times).toEqual([...times].sort((a, b) => b - a));
  });

  it('a channel whose mentions were not counted stays uncounted', () => {
    seed([makeNotification({ id: 'x', channelId: 'c3' })], { c1: 1 }, 1);
    store().markNotificationAsRead('x');
    expect(store().channelTagCounts).toEqual({ c1: 1 });
  });

  it('the unread count never falls below 0', () => {
    seed([unreadTag, unreadFriend], {}, 1);
    store().markAllNotificationsAsRead();
    store().upsertNotification({ ...unreadConversation, isRead: false });
    store().upsertNotification({ ...unreadConversation, isRead: true });
    expect(store().unreadCount).toBe(0);
    store().markChannelNotificationsAsRead('c1');
    expect(store().unreadCount).toBe(0);
  });

  it('marking read keeps an existing readAt and stamps the others with now', () => {
    seed([unreadTag, { ...readTag, isRead: false }], { c1: 2 }, 2);
    store().markChannelNotificationsAsRead('c1');
    expect(store().notifications.map((notification) => [notification.id, notification.isRead, notification.readAt])).toEqual([
      ['tag', true, now],
      ['read', true, '2026-01-05T00:00:00Z'],
    ]);
  });
});

describe('snapshots', () => {
  it('applyCenterSnapshot stores 0 for a negative count, drops zero counts, sorts and marks hydrated', () => {
    seed([readTag, unreadTag], { c1: 0, c2: 3, c3: -1 }, -3);
    expect(store()).toMatchObject({ unreadCount: 0, channelTagCounts: { c2: 3 }, hydrated: true });
    expect(store().notifications.map((notification) => notification.id)).toEqual(['tag', 'read']);
  });

  it('applyCountsSnapshot leaves the list alone', () => {
    seed([unreadTag], {}, 1);
    const list = store().notifications;
    store().applyCountsSnapshot({ unreadCount: 9, channelTagCounts: { c1: 4, c2: 0 } });
    expect(store()).toMatchObject({ unreadCount: 9, channelTagCounts: { c1: 4 } });
    expect(store().notifications).toBe(list);
  });

  it('reset returns to not hydrated', () => {
    seed([], {}, 0);
    store().reset();
    expect(store()).toMatchObject({ notifications: [], unreadCount: 0, hydrated: false });
  });
});

describe('helpers', () => {
  it('decrementCount lowers, removes at 0 and ignores no channel or no amount', () => {
    const counts = { a: 2, b: 1 };
    expect(decrementCount(counts, 'a', 1)).toEqual({ a: 1, b: 1 });
    expect(decrementCount(counts, 'b', 5)).toEqual({ a: 2 });
    expect(decrementCount(counts, null, 1)).toBe(counts);
    expect(decrementCount(counts, 'a', 0)).toBe(counts);
    expect(counts).toEqual({ a: 2, b: 1 });
  });

  it('sortNotifications compares times, not texts, and leaves its input alone', () => {
    const earlier = makeNotification({ id: 'earlier', createdAt: '2026-01-01T10:00:00+02:00' });
    const later = makeNotification({ id: 'later', createdAt: '2026-01-01T09:00:00Z' });
    const input = [earlier, later];
    expect(sortNotifications(input).map((notification) => notification.id)).toEqual(['later', 'earlier']);
    expect(input[0]).toBe(earlier);
  });
});
