import { describe, expect, it } from 'vitest';
import type { DirectContact } from '../social/contacts';
import type { ScreenShareInfo } from '../core/stores';
import { makeChannel, makeConversation } from '../core/test/storeFactories';
import { centerViewOf, firstTopic, nextConversationChoice, selectedContactOf, sortConversations, type CenterInput } from './derived';

const text = makeChannel({ id: 'text', type: 'text' });
const other = makeChannel({ id: 'other', type: 'text', position: 1 });
const voice = makeChannel({ id: 'voice', type: 'voice', position: 2 });
const share: ScreenShareInfo = { userId: 'sharer', displayName: 'Sharer', label: 'Screen', surfaceLabel: 'Screen', isLocal: false, videoTrack: null, audioTrack: null };

const base: CenterInput = {
  channels: [text, other, voice],
  activeChannelId: null,
  activeTextChannelId: null,
  voiceChannelId: null,
  screenShares: [],
  activeScreenShareUserId: null,
};

describe('the centre of the server workspace', () => {
  it.each<[string, Partial<CenterInput>, string, string | null]>([
    ['a viewed share in a voice channel of this server', { activeChannelId: 'text', voiceChannelId: 'voice', screenShares: [share], activeScreenShareUserId: 'sharer' }, 'screenShare', 'voice'],
    ['a viewed share whose room is in another server', { activeChannelId: 'voice', voiceChannelId: 'elsewhere', screenShares: [share], activeScreenShareUserId: 'sharer' }, 'voiceStage', 'voice'],
    ['a share chosen that has ended', { activeChannelId: 'voice', voiceChannelId: 'voice', screenShares: [], activeScreenShareUserId: 'sharer' }, 'voiceStage', 'voice'],
    ['the voice channel chosen', { activeChannelId: 'voice', activeTextChannelId: 'text', voiceChannelId: 'voice' }, 'voiceStage', 'voice'],
    ['a text channel chosen', { activeChannelId: 'other', activeTextChannelId: 'text' }, 'chat', 'other'],
    ['a chosen channel of another server, with a text channel here', { activeChannelId: 'gone', activeTextChannelId: 'text' }, 'chat', 'text'],
    ['nothing chosen', {}, 'waiting', null],
    ['a text channel id that is a voice channel', { activeTextChannelId: 'voice' }, 'waiting', null],
  ])('%s', (_name, input, kind, channelId) => {
    const view = centerViewOf({ ...base, ...input });
    expect(view.kind).toBe(kind);
    expect('channel' in view ? view.channel.id : null).toBe(channelId);
  });

  it('goes from the stage to the shared screen and back as the share is viewed and closed', () => {
    const inVoice = { ...base, activeChannelId: 'voice', activeTextChannelId: 'text', voiceChannelId: 'voice', screenShares: [share] };
    expect(centerViewOf(inVoice).kind).toBe('voiceStage');
    expect(centerViewOf({ ...inVoice, activeScreenShareUserId: 'sharer' })).toMatchObject({ kind: 'screenShare', share });
    expect(centerViewOf({ ...inVoice, activeScreenShareUserId: null }).kind).toBe('voiceStage');
  });
});

describe('keeping a conversation chosen', () => {
  const newest = makeConversation({ id: 'newest' });
  const older = makeConversation({ id: 'older' });
  const draft = (directConversationId: string | null) => ({ userId: 'x', directConversationId }) as DirectContact;

  it.each<[string, ReturnType<typeof makeConversation>[], string | null, DirectContact | null, ReturnType<typeof nextConversationChoice>]>([
    ['a draft with a conversation chooses it', [newest], null, draft('dm-x'), { conversationId: 'dm-x' }],
    ['a draft without one changes nothing', [newest], null, draft(null), null],
    ['no conversations clear the choice', [], 'older', null, { conversationId: null }],
    ['no conversations and no choice change nothing', [], null, null, null],
    ['no choice takes the newest', [newest, older], null, null, { conversationId: 'newest' }],
    ['a choice that left the list takes the newest', [newest, older], 'gone', null, { conversationId: 'newest' }],
    ['a listed choice stays', [newest, older], 'older', null, null],
  ])('%s', (_name, conversations, selected, draftContact, expected) => {
    expect(nextConversationChoice(conversations, selected, draftContact)).toEqual(expected);
  });

  it('orders by the last message, else by the update time, newest first', () => {
    const list = sortConversations({
      a: makeConversation({ id: 'a', lastMessageAt: '2026-01-02T00:00:00.000Z', updatedAt: '2026-01-09T00:00:00.000Z' }),
      b: makeConversation({ id: 'b', lastMessageAt: null, updatedAt: '2026-01-03T00:00:00.000Z' }),
      c: makeConversation({ id: 'c', lastMessageAt: '2026-01-04T00:00:00.000Z' }),
    });
    expect(list.map((conversation) => conversation.id)).toEqual(['c', 'b', 'a']);
  });
});

describe('the selected contact and the focus text', () => {
  const member = (userId: string) => ({ userId, username: userId, displayName: userId.toUpperCase(), avatarUrl: null, status: 'online' as const, isOwner: false });
  const friendContact = { userId: 'bob', displayName: 'Bob (friend)' } as DirectContact;
  const input = {
    draft: null,
    selectedConversationId: 'dm',
    summaries: { dm: makeConversation({ id: 'dm', members: [member('me'), member('carol')] }), group: makeConversation({ id: 'group', type: 'group', members: [member('me'), member('bob')] }) },
    contacts: [friendContact],
    currentUserId: 'me',
    servers: [],
    members: {},
  };

  it.each([
    ['a draft that is a friend: the friend entry', { draft: { userId: 'bob', displayName: 'Draft Bob' } as DirectContact }, 'Bob (friend)', null],
    ['a draft that is no friend: the draft itself', { draft: { userId: 'zed', displayName: 'Zed' } as DirectContact }, 'Zed', null],
    ['a direct conversation: the other member, with that conversation', {}, 'CAROL', 'dm'],
    ['a group conversation: nobody', { selectedConversationId: 'group' }, null, null],
  ])('%s', (_name, overrides, displayName, conversationId) => {
    const contact = selectedContactOf({ ...input, ...overrides });
    expect(contact?.displayName ?? null).toBe(displayName);
    if (conversationId) expect(contact).toMatchObject({ directConversationId: conversationId, isFriend: false });
  });

  it('takes the topic of the first text channel that has one', () => {
    expect(firstTopic([makeChannel({ topic: null }), makeChannel({ type: 'voice', topic: 'voice topic' }), makeChannel({ topic: 'Talk here' })])).toBe('Talk here');
    expect(firstTopic([makeChannel({ topic: '' })])).toBeNull();
  });
});
