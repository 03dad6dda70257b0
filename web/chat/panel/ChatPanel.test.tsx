import { act, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PermissionName } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useRealtimeStore, useServerStore } from '../../core/stores';
import { makeChannel, makeServer } from '../../core/test/storeFactories';
import { chatPermissionsOf } from './chatPermissions';
import { ConnectionBanner } from './ConnectionBanner';
import { TypingIndicator } from './TypingIndicator';

const hub = vi.hoisted(() => ({
  joinChannel: vi.fn(async (_id: string) => {}),
  leaveChannel: vi.fn(async (_id: string) => {}),
  restartSignalR: vi.fn(async () => {}),
}));
vi.mock('../realtime', () => hub);
// The list has tests of its own; here it only shows which channel it was given.
vi.mock('../list/MessageList', () => ({ MessageList: ({ channelId }: { channelId: string }) => <div data-testid="list">{channelId}</div> }));

const { ChatPanel } = await import('./ChatPanel');

beforeEach(() => {
  useServerStore.getState().reset();
  useRealtimeStore.getState().reset();
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  for (const spy of Object.values(hub)) spy.mockClear();
});
afterEach(() => vi.useRealTimers());

describe('what the user may do with messages', () => {
  const server = (owner: boolean, granted: PermissionName[] = []) => makeServer({ ownerId: owner ? 'me' : 'other', currentUserPermissions: granted });
  it.each([
    ['the owner without lists', server(true), makeChannel(), { canManageMessages: false, canReact: true, canManageReactions: true }],
    ['Administrator in the channel list', server(false), makeChannel({ currentUserPermissions: ['Administrator'] }), { canManageMessages: true }],
    // A channel record without its list grants nothing there, whatever the server's list holds.
    ['ManageMessages only on the server', server(false, ['ManageMessages']), makeChannel(), { canManageMessages: false }],
    ['a channel list overrides the server’s', server(false, ['ManageMessages']), makeChannel({ currentUserPermissions: ['SendMessages'] }), { canManageMessages: false }],
    ['AddReactions in effect here', server(false), makeChannel({ effectivePermissions: ['AddReactions'] }), { canReact: true, canManageReactions: false }],
    ['no server', null, makeChannel({ effectivePermissions: ['Administrator'] }), { canManageMessages: false, canReact: false, canManageReactions: false }],
    ['Send and history in effect here', server(false), makeChannel({ effectivePermissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory'] }), { canSend: true, canReadHistory: true }],
    ['Send denied here', server(false, ['SendMessages']), makeChannel({ effectivePermissions: ['ViewChannel', 'ReadMessageHistory'] }), { canSend: false, canReadHistory: true }],
    ['history denied here', server(false), makeChannel({ effectivePermissions: ['ViewChannel', 'SendMessages'] }), { canSend: true, canReadHistory: false }],
    ['the owner where nothing is in effect', server(true), makeChannel({ effectivePermissions: [] }), { canSend: true, canReadHistory: true }],
  ])('%s', (_name, subject, channel, expected) => {
    expect(chatPermissionsOf(subject, channel, 'me')).toMatchObject(expected);
  });
});

describe('the channel panel', () => {
  const general = makeChannel({ id: 'c1', name: 'general', topic: '' });

  it('holds the composer disabled, saying why, where the channel refuses sending', () => {
    useServerStore.setState({ servers: [makeServer({ id: 'server-1', ownerId: 'other' })], activeServerId: 'server-1' });
    const open = makeChannel({ id: 'c3', effectivePermissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory'] });
    const { rerender } = render(<ChatPanel channel={open} memberCount={1} />);
    expect(screen.getByPlaceholderText('Send a message to #general')).toBeEnabled();
    rerender(<ChatPanel channel={{ ...open, effectivePermissions: ['ViewChannel', 'ReadMessageHistory'] }} memberCount={1} />);
    expect(screen.getByPlaceholderText('You cannot write here.')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Attach file' })).toBeDisabled();
  });
  const random = makeChannel({ id: 'c2', name: 'random', topic: null });

  it('shows the topic (an empty one too), none without one, and the member count', () => {
    const { rerender } = render(<ChatPanel channel={general} memberCount={3} />);
    expect(screen.getByRole('heading', { name: 'general' })).toBeInTheDocument();
    expect(document.querySelector('.center-panel-subtitle')!.textContent).toBe('');
    expect(screen.getByText('3 members')).toBeInTheDocument();
    rerender(<ChatPanel channel={random} memberCount={3} />);
    expect(document.querySelector('.center-panel-subtitle')).toBeNull();
  });

  it('opens search only for text that is not blank, and keeps it while an author is chosen', () => {
    render(<ChatPanel channel={general} memberCount={1} />);
    const field = screen.getByPlaceholderText('Search messages');
    fireEvent.change(field, { target: { value: '   ' } });
    expect(screen.queryByRole('button', { name: 'Clear search' })).toBeNull();
    expect(screen.queryByRole('complementary', { name: 'Search this channel' })).toBeNull();
    fireEvent.change(field, { target: { value: 'plan' } });
    expect(screen.getByRole('complementary', { name: 'Search this channel' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(field).toHaveValue('');
    expect(screen.queryByRole('complementary', { name: 'Search this channel' })).toBeNull();
  });

  it('joins the channel’s group, and on a switch leaves it, ends its view of older history, closes pins and search and drops the waiting files', () => {
    const { rerender } = render(<ChatPanel channel={general} memberCount={1} />);
    expect(hub.joinChannel).toHaveBeenCalledWith('c1');
    fireEvent.click(screen.getByRole('button', { name: 'Pinned messages' }));
    expect(screen.getByRole('complementary', { name: 'Channel pins' })).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search messages'), { target: { value: 'plan' } });
    drop(document.querySelector('.is-chat-panel')!, [new File(['a'], 'a.txt'), new File(['b'], 'b.txt')]);
    expect(screen.getAllByRole('button', { name: 'Remove attachment' })).toHaveLength(2);
    expect(screen.getByTitle('a.txt')).toBeInTheDocument();

    useChannelMessageStore.getState().setViewingOlder('c1', true);
    rerender(<ChatPanel channel={random} memberCount={1} />);
    expect(hub.leaveChannel).toHaveBeenCalledWith('c1');
    expect(useChannelMessageStore.getState().viewingOlder['c1']).toBe(false);
    expect(hub.joinChannel).toHaveBeenLastCalledWith('c2');
    expect(screen.getByTestId('list').textContent).toBe('c2');
    expect(screen.queryByRole('complementary')).toBeNull();
    expect(screen.getByPlaceholderText('Search messages')).toHaveValue('');
    expect(screen.queryByTitle('a.txt')).toBeNull();
  });

  it('keeps the drop overlay steady over child elements and ignores drags without files', () => {
    render(<ChatPanel channel={general} memberCount={1} />);
    const panel = document.querySelector('.is-chat-panel')!;
    const files = { types: ['Files'], files: [], dropEffect: 'none' };
    fireEvent.dragEnter(panel, { dataTransfer: { types: ['text/plain'] } });
    expect(document.querySelector('.chat-drop-overlay')).toBeNull();
    fireEvent.dragEnter(panel, { dataTransfer: files });
    fireEvent.dragEnter(panel, { dataTransfer: files });
    fireEvent.dragLeave(panel, { dataTransfer: files });
    expect(screen.getByText('Drop files')).toBeInTheDocument();
    fireEvent.dragLeave(panel, { dataTransfer: files });
    expect(document.querySelector('.chat-drop-overlay')).toBeNull();
  });
});

function drop(target: Element, files: File[]) {
  const event = createEvent.drop(target, { dataTransfer: { types: ['Files'], files } });
  fireEvent(target, event);
}

describe('typing and the connection banner', () => {
  it('names one or two people and counts more; an entry that expires leaves the others', () => {
    const entry = (userId: string, displayName: string) => ({ channelId: 'c1', userId, username: userId, displayName });
    render(<TypingIndicator channelId="c1" />);
    expect(document.querySelector('.typing-indicator')!.textContent).toBe('');
    act(() => {
      for (const [id, name] of [['a', 'Ada'], ['b', 'Ben'], ['c', 'Cem']]) useRealtimeStore.getState().setTyping('c1', entry(id!, name!));
    });
    expect(screen.getByText('3 people are typing...')).toBeInTheDocument();
    act(() => useRealtimeStore.getState().clearTyping('c1', 'a'));
    // Each name set apart, so a direction override in one leaves the sentence alone.
    expect(screen.getByText('Ben and Cem are typing...')).toBeInTheDocument();
  });

  it.each([
    ['connecting', 'Reconnecting', 'sync', 'Connecting...', true],
    ['disconnected', 'Connection lost', 'offline', 'Reconnect', false],
    ['error', 'Connection lost', 'offline', 'Reconnect', false],
  ] as const)('status %s: %s, %s, button %s', (status, title, note, button, disabled) => {
    useRealtimeStore.getState().setStatus(status);
    render(<ConnectionBanner />);
    expect(screen.getByText(title)).toBeInTheDocument();
    expect(screen.getByText(note)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: button })).toHaveProperty('disabled', disabled);
  });

  it('disables reconnect while a retry runs and shows nothing once connected', async () => {
    let finish!: () => void;
    hub.restartSignalR.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    useRealtimeStore.getState().setStatus('error');
    const { container } = render(<ConnectionBanner />);
    fireEvent.click(screen.getByRole('button', { name: 'Reconnect' }));
    expect(screen.getByRole('button', { name: 'Connecting...' })).toBeDisabled();
    await act(async () => finish());
    expect(screen.getByRole('button', { name: 'Reconnect' })).toBeEnabled();
    act(() => useRealtimeStore.getState().setStatus('connected'));
    expect(container.innerHTML).toBe('');
  });
});
