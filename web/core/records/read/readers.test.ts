import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeChannel, makeConversation, makeMember, makeMessage, makeServer } from '../../test/storeFactories';
import { pageReader, readChannelMessage, readConversationMessage } from './message';
import { readConversationSummary, readFriendsOverview } from './people';
import { readChannel, readMember, readServer } from './server';
import { entries, readAnswer, readOrDrop, RecordMismatch } from './shape';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const message = makeMessage({ id: 'm1' });

describe('reading a message', () => {
  it('keeps a record that fits, and only the fields it knows', () => {
    expect(readAnswer(readChannelMessage, { ...message, extra: '<script>' })).toEqual(message);
  });

  it('mends what can be mended: missing lists read as empty, missing "or null" fields as null, a missing flag as false', () => {
    const { reactions: _r, attachments: _a, replyTo: _t, linkPreview: _l, pinnedAt: _p, editedAt: _e, isDeleted: _d, ...bare } = message;
    expect(readAnswer(readChannelMessage, bare)).toEqual(message);
    expect(readAnswer(readChannelMessage, { ...message, reactions: null })).toEqual(message);
  });

  it.each([
    ['content', 42, 'content'],
    ['content', { x: 1 }, 'content'],
    ['createdAt', 'not a time', 'createdAt'],
    ['channelId', undefined, 'channelId'],
  ])('does not take %s = %j', (field, value, path) => {
    expect(() => readAnswer(readChannelMessage, { ...message, [field]: value })).toThrow(`${path} is not`);
  });

  it.each([
    ['replyTo', 'y', null],
    ['reactions', 'x', []],
    ['attachments', [{}], []],
  ])('mends %s = %j and keeps the message', (field, value, mended) => {
    expect(readAnswer(readChannelMessage, { ...message, [field]: value })).toEqual({ ...message, [field]: mended });
  });

  it('reads a conversation message without the fields of a channel', () => {
    const { channelId: _c, attachments: _a, ...rest } = message;
    expect(readAnswer(readConversationMessage, { ...rest, conversationId: 'conversation-1', channelId: 'stray' })).toEqual({ ...rest, conversationId: 'conversation-1' });
  });
});

describe('reading an answer', () => {
  it('a page keeps the messages that fit and logs the one left out', () => {
    const page = readAnswer(pageReader(readChannelMessage), { messages: [message, { ...message, id: 'm2', content: 42 }, { ...message, id: 'm3' }], hasMore: true, oldestId: 'm1' });
    expect(page.messages.map((entry) => entry.id)).toEqual(['m1', 'm3']);
    expect(console.warn).toHaveBeenCalledWith('[records] dropped message: messages[1].content is not a text', expect.objectContaining({ id: 'm2' }));
  });

  it('an answer that is not of its shape fails as a whole', () => {
    expect(() => readAnswer(pageReader(readChannelMessage), { messages: 'none', hasMore: false })).toThrow(RecordMismatch);
    expect(() => readAnswer(entries(readServer, 'server'), { servers: [] })).toThrow(RecordMismatch);
    expect(readOrDrop(readConversationSummary, 'conversation', { ...makeConversation(), type: 'channel' })).toBeNull();
  });

  it.each([
    ['a server', readServer, makeServer(), { name: 5 }, { memberCount: 'many' }, { memberCount: 0 }],
    ['a channel', readChannel, makeChannel(), { type: 'stage' }, { topic: 7 }, { topic: null }],
    ['a member', readMember, makeMember(), { joinedAt: 'soon' }, { roleIds: 'admin' }, { roleIds: [] }],
  ] as const)('%s that fits is kept, one with a needed field of the wrong kind is dropped, one with another mended', (_name, read, record, wrongNeeded, wrongOther, mended) => {
    expect(readOrDrop(read as never, 'record', record)).toEqual(record);
    expect(readOrDrop(read as never, 'record', { ...record, ...wrongNeeded })).toBeNull();
    expect(readOrDrop(read as never, 'record', { ...record, ...wrongOther })).toEqual({ ...record, ...mended });
  });

  it('reads presence it does not know as offline and drops permission names it does not know', () => {
    expect(readAnswer(readMember, { ...makeMember(), status: 'away' }).status).toBe('offline');
    expect(readAnswer(readServer, { ...makeServer(), currentUserPermissions: ['SendMessages', 'Fly', 3] }).currentUserPermissions).toEqual(['SendMessages']);
  });

  it('a friends overview keeps its entries that fit and reads a missing list as empty', () => {
    const friend = { userId: 'u1', username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online', directConversationId: null, friendsSince: null };
    const overview = readAnswer(readFriendsOverview, { friends: [friend, { ...friend, displayName: 7 }], incomingRequests: [] });
    expect(overview).toEqual({ friends: [friend], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] });
  });
});

describe('hostile values', () => {
  const attachment = { id: 'a1', fileName: 'a.png', url: '/a.png', contentType: 'image/png', sizeBytes: 5, isImage: true };
  const reaction = { key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count: 2, reactedByCurrentUser: false };

  const { sizeBytes: _size, ...unsized } = attachment;
  it.each([
    ['an attachment of a negative size', { attachments: [{ ...attachment, sizeBytes: -5 }] }, { attachments: [unsized] }],
    ['an attachment of an endless size', { attachments: [{ ...attachment, sizeBytes: Number.POSITIVE_INFINITY }] }, { attachments: [unsized] }],
    ['a reaction counted past any real count', { reactions: [{ ...reaction, count: 1e21 }, reaction] }, { reactions: [reaction] }],
    ['a reaction of a negative count', { reactions: [{ ...reaction, count: -1 }] }, { reactions: [] }],
    ['a reaction of a broken count', { reactions: [{ ...reaction, count: 1.5 }] }, { reactions: [] }],
  ])('keeps a message with %s, without what cannot be true', (_name, fields, kept) => {
    expect(readOrDrop(readChannelMessage, 'message', { ...message, ...fields })).toEqual({ ...message, ...kept });
  });

  it.each([
    ['a server of a negative member count', readServer, makeServer(), { memberCount: -3 }, { memberCount: 0 }],
    ['a channel at an endless position', readChannel, makeChannel(), { position: Number.POSITIVE_INFINITY }, { position: 0 }],
  ] as const)('keeps %s, with the default in its place', (_name, read, record, wrong, mended) => {
    expect(readOrDrop(read as never, 'record', { ...record, ...wrong })).toEqual({ ...record, ...mended });
  });

  it.each([
    ['a member', readMember, { ...makeMember(), username: 'carol', displayName: '' }, 'displayName', 'carol'],
    ['a member named in blanks', readMember, { ...makeMember(), username: 'carol', displayName: '   ' }, 'displayName', 'carol'],
    ['a message author', readChannelMessage, { ...message, authorUsername: 'bob', authorDisplayName: '' }, 'authorDisplayName', 'bob'],
  ] as const)('names %s with an empty display name by the handle', (_name, read, value, field, shown) => {
    expect((readAnswer(read as never, value) as Record<string, unknown>)[field]).toBe(shown);
  });

  it('keeps 3,000 reactions of a message that fit: the view bounds how many it shows', () => {
    const reactions = Array.from({ length: 3_000 }, (_, index) => ({ ...reaction, key: `k${index}` }));
    expect(readAnswer(readChannelMessage, { ...message, reactions }).reactions).toHaveLength(3_000);
  });
});
