import { beforeEach, describe, expect, it } from 'vitest';
import { useRealtimeStore, type TypingEntry } from './realtimeStore';

const store = () => useRealtimeStore.getState();

const entry = (userId: string, displayName = userId): TypingEntry => ({ channelId: 'c', userId, username: userId, displayName });

beforeEach(() => {
  store().reset();
});

describe('typing', () => {
  it('setTyping keeps one entry per user, the latest signal last', () => {
    store().setTyping('c', entry('a'));
    store().setTyping('c', entry('b'));
    store().setTyping('c', entry('a', 'A again'));
    expect(store().typing.c).toEqual([entry('b'), entry('a', 'A again')]);
  });

  it('clearTyping removes the user; an emptied place reads as no one typing', () => {
    store().setTyping('c', entry('a'));
    store().setTyping('other', entry('z'));
    const before = useRealtimeStore.getState();
    store().clearTyping('c', 'nobody');
    expect(useRealtimeStore.getState()).toBe(before);

    store().clearTyping('c', 'a');
    expect(store().typing.c ?? []).toEqual([]);
    expect(store().typing.other).toEqual([entry('z')]);
  });
});
