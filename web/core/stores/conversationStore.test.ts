import { beforeEach, describe, expect, it } from 'vitest';
import type { ConversationMember } from '../records';
import { makeConversation, makeConversationMessage } from '../test/storeFactories';
import { useConversationStore } from './conversationStore';

const store = () => useConversationStore.getState();

function member(overrides: Partial<ConversationMember>): ConversationMember {
  return { userId: 'u', username: 'old', displayName: 'Old', avatarUrl: 'old.png', status: 'online', isOwner: false, ...overrides };
}

beforeEach(() => {
  store().reset();
});

describe('conversation history', () => {
  it('de-duplicates live and paged messages by id', () => {
    store().setMessages('conversation-1', [makeConversationMessage({ id: 'm2' })], true, 'm2');
    store().appendMessage(makeConversationMessage({ id: 'm3' }));
    store().appendMessage(makeConversationMessage({ id: 'm3', content: 'again' }));
    store().prependMessages('conversation-1', [makeConversationMessage({ id: 'm1' }), makeConversationMessage({ id: 'm2' })], false, 'm1');

    expect(store().messages['conversation-1']?.map((message) => message.id)).toEqual(['m1', 'm2', 'm3']);
    expect(store().messages['conversation-1']?.[2]?.content).toBe('hello');
  });

  it('setConversationSummaries replaces the map; upsert adds or replaces one entry', () => {
    store().upsertConversationSummary(makeConversation({ id: 'stale' }));
    store().setConversationSummaries([makeConversation({ id: 'a' }), makeConversation({ id: 'b' })]);
    store().upsertConversationSummary(makeConversation({ id: 'b', name: 'Group' }));
    expect(Object.keys(store().summaries)).toEqual(['a', 'b']);
    expect(store().summaries.b?.name).toBe('Group');
  });
});

describe('updateUserProfile', () => {
  it('with a null avatar: members keep their old avatar, the user\u2019s messages take null', () => {
    store().setConversationSummaries([
      makeConversation({
        id: 'c1',
        members: [member({}), member({ userId: 'other', displayName: 'Other' })],
        lastMessage: { authorId: 'u', authorDisplayName: 'Old', content: 'last' },
      }),
      makeConversation({ id: 'c2', members: [member({ userId: 'other' })] }),
    ]);
    store().setMessages(
      'c1',
      [
        makeConversationMessage({ id: 'own', conversationId: 'c1', authorId: 'u', authorAvatarUrl: 'old.png' }),
        makeConversationMessage({
          id: 'reply',
          conversationId: 'c1',
          authorId: 'other',
          replyTo: { authorId: 'u', authorDisplayName: 'Old', authorAvatarUrl: 'old.png', content: 'q', isDeleted: false },
        }),
      ],
      false,
      'own',
    );
    const untouchedSummary = store().summaries.c2;

    store().updateUserProfile('u', { authorDisplayName: 'New', authorAvatarUrl: null });

    const summary = store().summaries.c1;
    expect(summary?.members[0]).toMatchObject({ displayName: 'New', avatarUrl: 'old.png', username: 'old' });
    expect(summary?.members[1]?.displayName).toBe('Other');
    expect(summary?.lastMessage?.authorDisplayName).toBe('New');
    expect(store().summaries.c2).toBe(untouchedSummary);

    const [own, reply] = store().messages.c1 ?? [];
    expect(own).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: null });
    expect(reply?.replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'old.png' });
  });

  it('a given username reaches the member entry', () => {
    store().setConversationSummaries([makeConversation({ id: 'c1', members: [member({})] })]);
    store().updateUserProfile('u', { authorUsername: 'renamed' });
    expect(store().summaries.c1?.members[0]).toMatchObject({ username: 'renamed', displayName: 'Old' });
  });
});
