// Edits and deletions that the hub delivers out of order, or before their
// message, end as the service ended them: in a channel and in a conversation alike.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Message } from '../records';
import { makeConversationMessage, makeMessage } from '../test/storeFactories';
import { useChannelMessageStore } from './channelMessageStore';
import { useConversationStore } from './conversationStore';
import { ledgerLimit } from './messageLedger';

const at = (minutes: number) => new Date(Date.UTC(2026, 0, 1, 0, minutes)).toISOString();

interface Place {
  make: (overrides: Partial<Message>) => Message;
  list: () => Message[] | undefined;
  setMessages: (messages: Message[]) => void;
  prependMessages: (messages: Message[]) => void;
  appendMessage: (message: Message) => void;
  updateMessage: (message: Message) => void;
  deleteMessage: (messageId: string) => void;
  reset: () => void;
}

const channel: Place = {
  make: (overrides) => makeMessage({ channelId: 'channel-1', ...overrides }),
  list: () => useChannelMessageStore.getState().messages['channel-1'],
  setMessages: (messages) => useChannelMessageStore.getState().setMessages('channel-1', messages, true, messages[0]?.id ?? null),
  prependMessages: (messages) => useChannelMessageStore.getState().prependMessages('channel-1', messages, false, null),
  appendMessage: (message) => useChannelMessageStore.getState().appendMessage(message),
  updateMessage: (message) => useChannelMessageStore.getState().updateMessage(message),
  deleteMessage: (messageId) => useChannelMessageStore.getState().deleteMessage('channel-1', messageId),
  reset: () => useChannelMessageStore.getState().reset(),
};

const conversation: Place = {
  make: (overrides) => makeConversationMessage({ conversationId: 'conversation-1', ...overrides }),
  list: () => useConversationStore.getState().messages['conversation-1'],
  setMessages: (messages) => useConversationStore.getState().setMessages('conversation-1', messages, true, messages[0]?.id ?? null),
  prependMessages: (messages) => useConversationStore.getState().prependMessages('conversation-1', messages, false, null),
  appendMessage: (message) => useConversationStore.getState().appendMessage(message),
  updateMessage: (message) => useConversationStore.getState().updateMessage(message),
  deleteMessage: (messageId) => useConversationStore.getState().deleteMessage('conversation-1', messageId),
  reset: () => useConversationStore.getState().reset(),
};

describe.each([
  ['a channel', channel],
  ['a conversation', conversation],
])('in %s', (_name, place) => {
  const original = (id = 'm1') => place.make({ id, content: 'first', createdAt: at(0), editedAt: null });
  const edit = (minutes: number, id = 'm1') => place.make({ id, content: `edit at ${minutes}`, createdAt: at(0), editedAt: at(minutes) });
  const texts = () => (place.list() ?? []).map((message) => `${message.id}: ${message.content}`);

  beforeEach(() => {
    place.reset();
    place.setMessages([place.make({ id: 'm0', content: 'before' })]);
  });

  it('the newest edit wins, whatever order the edits come in', () => {
    place.appendMessage(original());
    place.updateMessage(edit(20));
    place.updateMessage(edit(10));
    expect(texts()).toEqual(['m0: before', 'm1: edit at 20']);
    place.updateMessage(edit(30));
    expect(texts()).toEqual(['m0: before', 'm1: edit at 30']);
  });

  it('an update of the same edit (a pin, say) is applied', () => {
    place.appendMessage(original());
    place.updateMessage(edit(20));
    place.updateMessage({ ...edit(20), pinnedAt: at(25) });
    expect(place.list()!.at(-1)).toMatchObject({ content: 'edit at 20', pinnedAt: at(25) });
  });

  it('a deleted message stays deleted when it comes again, live or in a page', () => {
    place.appendMessage(original());
    place.deleteMessage('m1');
    place.appendMessage(original());
    place.updateMessage(edit(5));
    expect(texts()).toEqual(['m0: before']);
    place.setMessages([place.make({ id: 'm0', content: 'before' }), original()]);
    place.prependMessages([original(), place.make({ id: 'older', content: 'older' })]);
    expect(texts()).toEqual(['older: older', 'm0: before']);
  });

  it('a deletion that comes before its message keeps the message out', () => {
    place.deleteMessage('m1');
    place.appendMessage(original());
    expect(texts()).toEqual(['m0: before']);
  });

  it('an edit that comes before its message is applied when the message comes', () => {
    place.updateMessage(edit(10));
    expect(texts()).toEqual(['m0: before']);
    place.appendMessage(original());
    expect(place.list()!.at(-1)).toMatchObject({ id: 'm1', content: 'edit at 10', editedAt: at(10) });
  });

  it('a page fetched before an edit does not bring the older text back', () => {
    place.appendMessage(original());
    place.updateMessage(edit(10));
    place.setMessages([place.make({ id: 'm0', content: 'before' }), original()]);
    expect(texts()).toEqual(['m0: before', 'm1: edit at 10']);
    // A page newer than the edit keeps its own text.
    place.setMessages([edit(15)]);
    expect(texts()).toEqual(['m1: edit at 15']);
  });

  it(`remembers the last ${ledgerLimit} deleted ids, forgetting the oldest first`, () => {
    for (let index = 0; index <= ledgerLimit; index += 1) place.deleteMessage(`gone-${index}`);
    place.appendMessage(original('gone-0'));
    place.appendMessage(original('gone-1'));
    place.appendMessage(original(`gone-${ledgerLimit}`));
    expect(texts()).toEqual(['m0: before', 'gone-0: first']);
  });

  it('forgets it all with the store on reset', () => {
    place.deleteMessage('m1');
    place.updateMessage(edit(10, 'm2'));
    place.reset();
    place.setMessages([original('m1'), original('m2')]);
    expect(texts()).toEqual(['m1: first', 'm2: first']);
  });
});
