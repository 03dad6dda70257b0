import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message } from '../../core/records';
import { resetSessionStores, useAuthStore } from '../../core/session';
import { useConversationStore, useReadStateStore, useWorkspaceStore } from '../../core/stores';
import { makeConversationMessage, makeMessage } from '../../core/test/storeFactories';
import { announcementLength, LiveAnnouncer } from '../../core/ui/announcer';
import { announceArrival, burstQuietMs } from './arrivalAnnouncer';

const own = 'user-own';
const said = () => [...document.querySelectorAll('[data-live-announcer] p')].map((line) => line.textContent);

beforeEach(() => {
  vi.useFakeTimers();
  useAuthStore.setState({ user: { ...useAuthStore.getState().user!, id: own } as never, isAuthenticated: true });
  useReadStateStore.getState().setViewportState('channel-1', true);
  useWorkspaceStore.setState({ activeWorkspace: 'server' });
  useConversationStore.setState({ activeConversationId: 'conversation-1' });
  render(<LiveAnnouncer />);
});

afterEach(() => {
  // The burst ends: its count is read (or nothing), and the next test starts afresh.
  act(() => vi.advanceTimersByTime(burstQuietMs));
  vi.useRealTimers();
});

describe('announceArrival', () => {
  it.each<[string, () => void, Message, string[]]>([
    ['a message from someone else in the channel on screen', () => {}, makeMessage({ authorDisplayName: 'Bob', content: 'Hi\n there' }), ['Bob: Hi there']],
    ['the own message', () => {}, makeMessage({ authorId: own }), []],
    ['a message of another channel', () => {}, makeMessage({ channelId: 'channel-2' }), []],
    ['a deleted message', () => {}, makeMessage({ isDeleted: true }), []],
    ['no list on screen', () => useReadStateStore.getState().setViewportState(null, false), makeMessage(), []],
    ['a file without text', () => {}, makeMessage({ authorDisplayName: 'Bob', content: ' ', attachments: [{ id: 'a' } as never] }), ['Bob: 1 attachment message']],
    ['a name that turns text around', () => {}, makeMessage({ authorDisplayName: 'Bo\u202Eb', content: 'x' }), ['Bob: x']],
    ['the open conversation, in the friends workspace', () => useWorkspaceStore.setState({ activeWorkspace: 'friends' }), makeConversationMessage({ authorDisplayName: 'Bob', content: 'Yo' }), ['Bob: Yo']],
    ['a conversation while a server is shown', () => {}, makeConversationMessage(), []],
    ['another conversation', () => useWorkspaceStore.setState({ activeWorkspace: 'friends', selectedConversationId: null }), makeConversationMessage({ conversationId: 'conversation-2' }), []],
  ])('%s', (_name, arrange, message, expected) => {
    arrange();
    announceArrival(message);
    expect(said()).toEqual(expected);
  });

  it('reads three of a burst, sums up the rest once it is quiet, and keeps only the last few lines', () => {
    for (let n = 1; n <= 7; n += 1) announceArrival(makeMessage({ id: `m${n}`, authorDisplayName: 'Bob', content: `line ${n}` }));
    expect(said()).toEqual(['Bob: line 1', 'Bob: line 2', 'Bob: line 3']);
    act(() => vi.advanceTimersByTime(burstQuietMs));
    expect(said()).toEqual(['Bob: line 2', 'Bob: line 3', '4 more new messages']);
    announceArrival(makeMessage({ authorDisplayName: 'Bob', content: 'x'.repeat(5_000) }));
    expect(Array.from(said()[2]!).length).toBe(announcementLength);
  });

  it('says nothing more of a burst once the user signed out, and leaves nothing of it on the page', () => {
    for (let n = 1; n <= 5; n += 1) announceArrival(makeMessage({ id: `m${n}`, authorDisplayName: 'Bob', content: `line ${n}` }));
    act(() => resetSessionStores());
    act(() => vi.advanceTimersByTime(burstQuietMs));
    expect(said()).toEqual([]);
  });
});
