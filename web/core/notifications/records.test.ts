import { describe, expect, it } from 'vitest';
import {
  mapNotificationType,
  normalizeChannelTagCounts,
  normalizeNotification,
  normalizeNotificationList,
} from './records';
import type { RawNotification } from '../records';

function raw(overrides: Partial<RawNotification> = {}): RawNotification {
  return {
    id: 'n1',
    type: 'user_tagged',
    friendshipId: null,
    serverId: 's1',
    serverName: 'Server',
    channelId: 'c1',
    channelName: 'general',
    messageId: 'm1',
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actor: { userId: 'u1', displayName: 'Ada', avatarUrl: 'ada.png' },
    title: 'Title',
    body: 'Body',
    isRead: false,
    createdAt: '2026-01-01T00:00:00Z',
    readAt: null,
    ...overrides,
  };
}

describe('mapNotificationType', () => {
  it.each([
    ['user_tagged', 'channelTag'],
    ['role_tagged', 'channelTag'],
    ['reply_received', 'reply'],
    ['message_reacted', 'reaction'],
    ['conversation_message_reacted', 'reaction'],
    ['friend_request_received', 'friendRequest'],
    ['friend_request_accepted', 'friendAccepted'],
    ['conversation_message_received', 'conversation'],
    ['conversation_member_added', 'conversation'],
    ['conversation_voice_ping', 'conversationVoicePing'],
    ['server_boosted', 'system'],
    ['toString', 'system'],
    [undefined, 'system'],
  ])('%s gives %s', (type, kind) => {
    expect(mapNotificationType(type)).toBe(kind);
  });
});

describe('normalizeNotification', () => {
  it('copies the raw fields in the kept order, with the kind, the raw type, the actor and the preview', () => {
    const kept = normalizeNotification(raw());
    expect(Object.keys(kept)).toEqual([
      'id', 'type', 'rawType', 'friendshipId', 'serverId', 'serverName', 'channelId', 'channelName', 'messageId',
      'conversationId', 'conversationName', 'conversationMessageId', 'actorId', 'actorDisplayName', 'actorAvatarUrl',
      'title', 'body', 'preview', 'isRead', 'createdAt', 'readAt',
    ]);
    expect(kept).toMatchObject({ type: 'channelTag', rawType: 'user_tagged', actorId: 'u1', actorDisplayName: 'Ada', actorAvatarUrl: 'ada.png', preview: 'Body' });
  });

  it.each([
    ['no actor', raw({ actor: null, body: null })],
    ['an actor without values', raw({ actor: {} as RawNotification['actor'], body: null })],
  ])('%s gives null actor fields; the preview equals a null body', (_name, notification) => {
    expect(normalizeNotification(notification)).toMatchObject({ actorId: null, actorDisplayName: null, actorAvatarUrl: null, body: null, preview: null });
  });

  it('an unknown type keeps its text in rawType', () => {
    expect(normalizeNotification(raw({ type: 'brand_new' }))).toMatchObject({ type: 'system', rawType: 'brand_new' });
  });
});

describe('list and count shapes', () => {
  it.each<[string, unknown, string[]]>([
    ['a list', [raw({ id: 'a' }), raw({ id: 'b' })], ['a', 'b']],
    ['an object with a list', { notifications: [raw({ id: 'a' })] }, ['a']],
    ['an object with null', { notifications: null }, []],
    ['a text', 'nope', []],
    ['null', null, []],
  ])('normalizeNotificationList of %s', (_name, answer, ids) => {
    expect(normalizeNotificationList(answer).map((notification) => notification.id)).toEqual(ids);
  });

  // A count that is no whole number from 0 is null, so the count shown for it stays; a value of no form is null as a whole.
  it.each<[string, unknown, Record<string, number | null> | null]>([
    ['a zero count', [{ channelId: 'c', count: 0 }], {}],
    ['a later entry for the same channel', [{ channelId: 'c', count: 2 }, { channelId: 'c', count: 5 }, { channelId: 'd', count: 1 }], { c: 5, d: 1 }],
    ['a later zero for the same channel', [{ channelId: 'c', count: 2 }, { channelId: 'c', count: 0 }], {}],
    ['malformed entries', [{ channelId: 1, count: 2 }, { channelId: 'c', count: '2' }, null, 'x'], { c: null }],
    ['a wrapped map', { channelTagCounts: { c: 3 } }, { c: 3 }],
    ['a wrapped list', { channelTagCounts: [{ channelId: 'c', count: 4 }] }, { c: 4 }],
    ['a wrapped text', { channelTagCounts: 'x' }, null],
    ['a wrapper in a wrapper', { channelTagCounts: { channelTagCounts: [{ channelId: 'c', count: 1 }] } }, { c: 1 }],
    ['a map', { c: 2, d: 0, e: -1, f: 'x', g: 1.5 }, { c: 2, e: null, f: null, g: null }],
    ['a text', 'x', null],
    ['nothing', undefined, {}],
  ])('normalizeChannelTagCounts of %s', (_name, value, expected) => {
    expect(normalizeChannelTagCounts(value)).toEqual(expected);
  });
});
