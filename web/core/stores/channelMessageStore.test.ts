import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeMessage } from '../test/storeFactories';
import { useChannelMessageStore, type JumpTarget } from './channelMessageStore';

const store = () => useChannelMessageStore.getState();
const ids = (channelId = 'channel-1') => store().messages[channelId]?.map((message) => message.id);

beforeEach(() => {
  store().reset();
});

describe('history', () => {
  it('appendMessage of a known id keeps one copy and leaves the state object and observers alone', () => {
    const message = makeMessage({ id: 'm1' });
    store().appendMessage(message);
    const before = useChannelMessageStore.getState();
    const listener = vi.fn();
    const unsubscribe = useChannelMessageStore.subscribe(listener);

    store().appendMessage({ ...message, content: 'echo from the hub' });

    unsubscribe();
    expect(useChannelMessageStore.getState()).toBe(before);
    expect(listener).not.toHaveBeenCalled();
    expect(store().messages['channel-1']).toEqual([message]);
  });

  it('prependMessages keeps the stored copies of an overlapping page and adds the rest in front, in page order', () => {
    const stored = [makeMessage({ id: 'm3' }), makeMessage({ id: 'm4' })];
    store().setMessages('channel-1', stored, true, 'm3');
    const page = [makeMessage({ id: 'm1' }), makeMessage({ id: 'm2' }), makeMessage({ id: 'm3', content: 'page copy' })];

    store().prependMessages('channel-1', page, false, 'm1');

    expect(ids()).toEqual(['m1', 'm2', 'm3', 'm4']);
    expect(store().messages['channel-1']?.[2]).toBe(stored[0]);
    expect(store().hasMore['channel-1']).toBe(false);
    expect(store().oldestId['channel-1']).toBe('m1');
  });

  it('update, reactions and delete act on the message with that id in its channel only', () => {
    store().setMessages('channel-1', [makeMessage({ id: 'm1' }), makeMessage({ id: 'm2' })], false, 'm1');
    store().setMessages('channel-2', [makeMessage({ id: 'x', channelId: 'channel-2' })], false, 'x');
    const otherChannel = store().messages['channel-2'];

    store().updateMessage(makeMessage({ id: 'm1', content: 'edited' }));
    store().setMessageReactions('channel-1', 'm2', [
      { key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 1, reactedByCurrentUser: true },
    ]);
    store().deleteMessage('channel-1', 'm1');

    expect(ids()).toEqual(['m2']);
    expect(store().messages['channel-1']?.[0]?.reactions).toHaveLength(1);
    expect(store().messages['channel-2']).toBe(otherChannel);
  });

  it('setLoading changes nothing when the flag already has that value, absent counting as false', () => {
    const before = useChannelMessageStore.getState();
    store().setLoading('channel-1', false);
    expect(useChannelMessageStore.getState()).toBe(before);
    store().setLoading('channel-1', true);
    expect(store().loading['channel-1']).toBe(true);
  });
});

describe('author profile', () => {
  it('messages take the change as given, reply quotes keep old values for gaps, reply targets merge', () => {
    const own = makeMessage({ id: 'own', authorId: 'u', authorDisplayName: 'Old', authorAvatarUrl: 'old.png' });
    const reply = makeMessage({
      id: 'reply',
      authorId: 'someone',
      replyTo: { authorId: 'u', authorDisplayName: 'Old', authorAvatarUrl: 'old.png', content: 'q', isDeleted: false },
    });
    const unrelated = makeMessage({ id: 'other', authorId: 'someone' });
    store().setMessages('channel-1', [own, reply, unrelated], false, 'own');
    store().setReplyTarget('channel-1', own);

    store().updateAuthorProfile('u', { authorDisplayName: 'New', authorAvatarUrl: null });

    const [ownAfter, replyAfter, unrelatedAfter] = store().messages['channel-1'] ?? [];
    expect(ownAfter).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: null, authorUsername: own.authorUsername });
    expect(replyAfter?.replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'old.png' });
    expect(unrelatedAfter).toBe(unrelated);
    expect(store().replyTargets['channel-1']).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: null });
  });
});

describe('jump targets', () => {
  const target: JumpTarget = { serverId: 's', channelId: 'c', messageId: 'm', source: 'notification' };

  it('a target already pending while a jump is loading changes nothing; after loading it is queued again', () => {
    store().queueJumpTarget(target);
    expect(store()).toMatchObject({ pendingJumpTarget: target, jumpLoading: true });

    const before = useChannelMessageStore.getState();
    store().queueJumpTarget({ ...target });
    expect(useChannelMessageStore.getState()).toBe(before);

    store().setJumpLoading(false);
    store().queueJumpTarget({ ...target });
    expect(store().jumpLoading).toBe(true);

    store().queueJumpTarget({ ...target, source: 'reply' });
    expect(store().pendingJumpTarget?.source).toBe('reply');
  });

  it('the jump setters change nothing when the value is equal', () => {
    const before = useChannelMessageStore.getState();
    store().clearPendingJumpTarget();
    store().setHighlightedMessageId(null);
    store().setJumpLoading(false);
    expect(useChannelMessageStore.getState()).toBe(before);
  });
});
