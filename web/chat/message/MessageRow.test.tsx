import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { Message } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useServerStore, useToastStore } from '../../core/stores';
import { installListLayout } from '../../core/test/listLayout';
import { makeMember, makeMessage } from '../../core/test/storeFactories';

const api = vi.hoisted(() => ({
  edit: vi.fn(),
  delete: vi.fn(),
  report: vi.fn(),
  pin: vi.fn(),
  unpin: vi.fn(),
  getMessages: vi.fn(),
  getMessageContext: vi.fn(),
  updateReadState: vi.fn(),
  addReaction: vi.fn(),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, messageApi: { ...actual.messageApi, ...api } };
});
// Every row render formats its time once: the count of renders.
const renders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../../core/format', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/format')>();
  return { ...actual, formatTime: (...args: Parameters<typeof actual.formatTime>) => (renders.count++, actual.formatTime(...args)) };
});

const { MessageRow } = await import('./MessageRow');
const { MessageMemberMenuSlot } = await import('./memberMenuSlot');
const { MessageList } = await import('../list/MessageList');

const channelId = 'channel-1';
const own = makeMessage({ id: 'own', channelId, authorId: 'me', content: 'mine' });
const other = makeMessage({ id: 'other', channelId, authorId: 'ben', content: 'theirs' });
const toasts = () => useToastStore.getState().toasts.map((toast) => [toast.type, toast.message]);

beforeEach(() => {
  for (const spy of Object.values(api)) spy.mockReset();
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  useChannelMessageStore.getState().reset();
  useServerStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useChannelMessageStore.getState().setMessages(channelId, [own, other], false, 'own');
});

function hover(message: Message, props: Partial<Parameters<typeof MessageRow>[0]> = {}) {
  render(<MessageRow message={message} showHeader {...props} />);
  fireEvent.pointerEnter(document.querySelector('.message-row')!);
  return screen.getByRole('toolbar');
}

const pillsReading = (text: string) => [...document.querySelectorAll('.message-mention-pill')].filter((pill) => pill.textContent === text);
const labels = (toolbar: HTMLElement) => within(toolbar).getAllByRole('button').map((button) => button.getAttribute('aria-label'));

describe('the row’s actions', () => {
  it.each([
    ['own, nothing granted', own, {}, ['Reply to message', 'Edit message', 'Delete message']],
    ['another’s, nothing granted', other, {}, ['Reply to message', 'Report message']],
    ['another’s, managing and reacting', other, { canManageMessages: true, canReact: true }, ['Reply to message', 'Pin message', 'Add reaction', 'Report message']],
    ['a pinned one', { ...other, pinnedAt: '2026-01-01T00:00:00Z' }, { canManageMessages: true }, ['Reply to message', 'Remove message from pins', 'Report message']],
    ['a deleted one', { ...other, isDeleted: true }, { canReact: true }, ['Reply to message']],
    ['own, without the history', own, { canReadHistory: false }, ['Reply to message']],
    ['another’s, without the history', other, { canReadHistory: false }, ['Reply to message']],
  ])('%s', (_name, message, props, expected) => {
    expect(labels(hover(message, props))).toEqual(expected);
  });

  it('reply sets the channel’s reply target', () => {
    fireEvent.click(within(hover(other)).getByRole('button', { name: 'Reply to message' }));
    expect(useChannelMessageStore.getState().replyTargets[channelId]).toBe(other);
  });

  it('a pin answered without a body still shows the badge with the current time and tells the panel', async () => {
    api.pin.mockResolvedValue('');
    const onPinMutation = vi.fn();
    fireEvent.click(within(hover(other, { canManageMessages: true, onPinMutation })).getByRole('button', { name: 'Pin message' }));
    await act(async () => {});
    const stored = useChannelMessageStore.getState().messages[channelId]!.find((entry) => entry.id === 'other')!;
    expect(Date.now() - Date.parse(stored.pinnedAt!)).toBeLessThan(5_000);
    expect(onPinMutation).toHaveBeenCalledTimes(1);
    expect(toasts()).toEqual([['success', 'Message pinned']]);
  });

  it('an edit that only adds surrounding space sends nothing; a failed one keeps the box and toasts', async () => {
    fireEvent.click(within(hover(own)).getByRole('button', { name: 'Edit message' }));
    const box = screen.getByRole('textbox');
    fireEvent.change(box, { target: { value: '  mine  ' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await act(async () => {});
    expect(api.edit).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();

    api.edit.mockRejectedValue(new Error('down'));
    fireEvent.pointerEnter(document.querySelector('.message-row')!);
    fireEvent.click(screen.getByRole('button', { name: 'Edit message' }));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'changed' } });
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' });
    await act(async () => {});
    expect(api.edit).toHaveBeenCalledWith(channelId, 'own', 'changed');
    expect(screen.getByRole('textbox')).toHaveValue('changed');
    expect(toasts()).toEqual([['error', 'The message could not be edited.']]);
  });

  it('a cancelled delete sends nothing; a failed one leaves the row', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    fireEvent.click(within(hover(own)).getByRole('button', { name: 'Delete message' }));
    expect(confirm).toHaveBeenCalledWith('Do you want to delete this message?');
    expect(api.delete).not.toHaveBeenCalled();
    confirm.mockReturnValue(true);
    api.delete.mockRejectedValue(new Error('down'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete message' }));
    await act(async () => {});
    expect(useChannelMessageStore.getState().messages[channelId]).toHaveLength(2);
    expect(toasts()).toEqual([]);
    confirm.mockRestore();
  });

  it('reporting a message reported already closes the dialog with the info toast', async () => {
    const headers = new AxiosHeaders();
    api.report.mockRejectedValue(new AxiosError('conflict', '409', undefined, undefined, { status: 409, data: {}, statusText: '', headers, config: { headers } }));
    fireEvent.click(within(hover(other)).getByRole('button', { name: 'Report message' }));
    const dialog = screen.getByRole('dialog');
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await act(async () => {});
    expect(api.report).toHaveBeenCalledWith(channelId, 'other', { reason: null });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toasts()).toEqual([['info', 'You already reported this message']]);
  });
});

describe('replies', () => {
  it('a reply quoting a message deleted on the hub shows it deleted at once', async () => {
    const layout = installListLayout({ viewportHeight: 2_000, rowHeight: 40 });
    onTestFinished(() => layout.restore());
    const quoted = makeMessage({ id: 'q', channelId, authorId: 'ben', content: 'the plan', createdAt: '2026-01-01T00:00:00Z' });
    const sameText = makeMessage({ id: 's', channelId, authorId: 'cat', content: 'the plan', createdAt: '2026-01-01T00:01:00Z' });
    const ref = (authorId: string) => ({ authorId, authorDisplayName: authorId, authorAvatarUrl: null, content: 'the plan', isDeleted: false });
    const answer = makeMessage({ id: 'a', channelId, authorId: 'me', content: 'agreed', replyTo: ref('ben'), createdAt: '2026-01-01T00:02:00Z' });
    const other = makeMessage({ id: 'o', channelId, authorId: 'me', content: 'me too', replyTo: ref('cat'), createdAt: '2026-01-01T00:03:00Z' });
    api.getMessages.mockResolvedValue({ messages: [quoted, sameText, answer, other], hasMore: false, oldestId: 'q' });
    api.updateReadState.mockResolvedValue({ channelId, unreadCount: 0, firstUnreadAt: null, firstUnreadMessageId: null, lastReadAt: null, lastReadMessageId: 'o' });
    render(<MessageList channelId={channelId} />);
    await act(async () => {});
    const quoteOf = (id: string) => document.querySelector(`[data-message-id="${id}"] .message-reply-text`)!.textContent;
    expect([quoteOf('a'), quoteOf('o')]).toEqual(['the plan', 'the plan']);
    act(() => useChannelMessageStore.getState().deleteMessage(channelId, 'q'));
    // Only the reply to the deleted one: the same words by someone else stay quoted.
    expect([quoteOf('a'), quoteOf('o')]).toEqual(['Deleted message', 'the plan']);
  });
});

describe('rendering cost', () => {
  it('a presence change re-renders no row; a new message renders only itself', async () => {
    // A view tall enough for the whole history, so the list mounts every row.
    const layout = installListLayout({ viewportHeight: 2_000, rowHeight: 40 });
    onTestFinished(() => layout.restore());
    const server = 'server-1';
    const history = Array.from({ length: 30 }, (_, index) =>
      makeMessage({ id: `m${index}`, channelId, authorId: index % 3 ? 'ben' : 'cat', content: index % 5 ? `line ${index}` : `<@11111111-1111-4111-8111-111111111111> hi`, createdAt: new Date(Date.UTC(2026, 0, 1, 0, index)).toISOString() }),
    );
    useServerStore.getState().setServers([{ id: server } as never]);
    useServerStore.setState({ activeServerId: server });
    useServerStore.getState().setMembers(server, [makeMember({ userId: '11111111-1111-4111-8111-111111111111', displayName: 'Ada' }), makeMember({ userId: 'me' })]);
    api.getMessages.mockResolvedValue({ messages: history, hasMore: false, oldestId: 'm0' });
    api.updateReadState.mockImplementation(async () => ({ channelId, unreadCount: 0, firstUnreadAt: null, firstUnreadMessageId: null, lastReadAt: null, lastReadMessageId: 'm29' }));
    render(<MessageList channelId={channelId} />);
    await act(async () => {});
    expect(document.querySelectorAll('.message-row')).toHaveLength(30);
    expect(pillsReading('@Ada')).toHaveLength(6);

    renders.count = 0;
    act(() => {
      for (const status of ['idle', 'dnd', 'offline', 'online'] as const) useServerStore.getState().updateMemberStatus('11111111-1111-4111-8111-111111111111', status);
    });
    expect(renders.count).toBe(0);

    act(() => useChannelMessageStore.getState().appendMessage(makeMessage({ id: 'new', channelId, authorId: 'ben', createdAt: new Date(Date.UTC(2026, 0, 1, 1)).toISOString() })));
    expect(document.querySelectorAll('.message-row')).toHaveLength(31);
    expect(renders.count).toBe(1);

    // A renamed member changes the mentions of them; the rows themselves stay.
    renders.count = 0;
    act(() => useServerStore.getState().updateMemberProfile('11111111-1111-4111-8111-111111111111', { displayName: 'Ada L.', avatarUrl: null }));
    expect(pillsReading('@Ada L.')).toHaveLength(6);
    expect(renders.count).toBe(0);
  });
});

describe('the author’s member menu', () => {
  it('opens what the slot draws at the pointer, for the row’s message, and goes when it is closed', () => {
    const drawn = vi.fn();
    render(
      <MessageMemberMenuSlot.Provider
        value={(props) => {
          drawn(props);
          return (
            <button type="button" onClick={props.onClose}>
              member menu
            </button>
          );
        }}
      >
        <MessageRow message={other} showHeader channelServerId="server-1" />
      </MessageMemberMenuSlot.Provider>,
    );
    expect(screen.queryByText('member menu')).toBeNull();
    fireEvent.contextMenu(document.querySelector('.message-author-button')!, { clientX: 40, clientY: 60 });
    expect(drawn).toHaveBeenLastCalledWith(expect.objectContaining({ message: other, channelServerId: 'server-1', menu: { x: 40, y: 60 } }));
    fireEvent.click(screen.getByText('member menu'));
    expect(screen.queryByText('member menu')).toBeNull();
  });
});
