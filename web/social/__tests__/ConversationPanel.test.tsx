// The conversation panel against a faked service: the first send to a draft,
// the newest page arriving after it, switching away before answers come,
// older pages and the view's anchor, typing signals, calls and reports.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationMember, ConversationSummary, Message, MessagePage, User } from '../../core/records';
import { bindServices } from '../../core/services';
import { initialVoiceFields, useConversationStore, useRealtimeStore, useToastStore, useVoiceStore } from '../../core/stores';
import { useComposerDraftStore } from '../../chat/composer/draftStore';
import { installListLayout } from '../../core/test/listLayout';
import { makeConversation, makeConversationMessage } from '../../core/test/storeFactories';
import type { DirectContact } from '../contacts';
import { ConversationPanel, type ConversationPanelProps } from '../ConversationPanel';
import { deferred } from '../test/fixtures';

const api = vi.hoisted(() => ({
  getConversation: vi.fn(),
  getMessages: vi.fn(),
  createDirectConversation: vi.fn(),
  sendMessage: vi.fn(),
  reportMessage: vi.fn(),
  addMembers: vi.fn(),
  updateConversation: vi.fn(),
}));
const resolvePreview = vi.hoisted(() => vi.fn());
const hub = vi.hoisted(() => ({
  joinConversation: vi.fn(async () => {}),
  leaveConversation: vi.fn(async () => {}),
  sendConversationTyping: vi.fn(async () => {}),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return {
    ...actual,
    conversationApi: { ...actual.conversationApi, ...api },
    linkPreviewApi: { ...actual.linkPreviewApi, resolve: resolvePreview },
    notificationApi: { ...actual.notificationApi, markConversationAsRead: vi.fn(async () => {}) },
  };
});
vi.mock('../../chat/realtime', async (importOriginal) => ({ ...(await importOriginal<typeof import('../../chat/realtime')>()), ...hub }));

const me: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};
const member = (userId: string, isOwner = false): ConversationMember => ({
  userId,
  username: userId,
  displayName: `Name ${userId}`,
  avatarUrl: null,
  status: 'online',
  isOwner,
});
const directWith = (id: string, userId: string): ConversationSummary => makeConversation({ id, type: 'direct', members: [member('me'), member(userId)] });
const contact = (userId: string, directConversationId: string | null = null): DirectContact => ({
  userId,
  username: userId,
  displayName: `Name ${userId}`,
  avatarUrl: null,
  status: 'online',
  directConversationId,
  sharedServers: [],
  sharedServerLabel: 'No shared server',
  friendsSince: null,
  isFriend: true,
});
const message = (conversationId: string, n: number, authorId = 'bob'): Message =>
  makeConversationMessage({ id: `${conversationId}-m${n}`, conversationId, authorId, content: `text ${n}`, createdAt: new Date(Date.UTC(2026, 0, 1, 0, n)).toISOString() });
const page = (messages: Message[], hasMore = false): MessagePage => ({ messages, hasMore, oldestId: messages[0]?.id ?? null });
const httpError = (status: number) =>
  new AxiosError('failed', String(status), undefined, undefined, {
    status,
    statusText: '',
    headers: {},
    config: { headers: new AxiosHeaders() },
    data: {},
  });

const order: string[] = [];
let layout: ReturnType<typeof installListLayout>;
let unbind: () => void;
const voice = {
  joinConversationVoice: vi.fn(async (_id: string) => {}),
  pingConversationVoice: vi.fn(async (_id: string) => {}),
  refreshConversationVoiceParticipants: vi.fn(async (_id: string) => {}),
  leaveConversationVoice: vi.fn(async () => {}),
};

beforeEach(() => {
  vi.useFakeTimers();
  layout = installListLayout({ viewportHeight: 600, rowHeight: 40 });
  order.length = 0;
  for (const fn of [...Object.values(api), ...Object.values(voice)]) fn.mockReset();
  hub.sendConversationTyping.mockClear();
  voice.joinConversationVoice.mockResolvedValue(undefined);
  voice.pingConversationVoice.mockResolvedValue(undefined);
  voice.refreshConversationVoiceParticipants.mockResolvedValue(undefined);
  unbind = bindServices(voice);
  useConversationStore.getState().reset();
  useRealtimeStore.setState({ typing: {} });
  useVoiceStore.setState(initialVoiceFields());
  useToastStore.setState({ toasts: [] });
  useComposerDraftStore.getState().reset();
});

afterEach(() => {
  unbind();
  layout.restore();
  vi.useRealTimers();
});

const frames = async () => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(40);
  });
};
const toasts = () => useToastStore.getState().toasts.map((entry) => `${entry.type}: ${entry.message}`);
const held = (id: string) => (useConversationStore.getState().messages[id] ?? []).map((entry) => entry.id);
const input = () => screen.getByRole('textbox') as HTMLTextAreaElement;
const type = (value: string) => fireEvent.change(input(), { target: { value } });
const pressEnter = () => fireEvent.keyDown(input(), { key: 'Enter' });

function renderPanel(overrides: Partial<ConversationPanelProps> = {}) {
  const props: ConversationPanelProps = {
    currentUser: me,
    selectedConversationId: null,
    selectedDraftContact: null,
    availableFriends: [],
    onRefreshOverview: vi.fn(async () => {
      order.push('overview');
    }),
    onJoinInvite: vi.fn(async () => {}),
    onSelectConversation: vi.fn(),
    ...overrides,
  };
  const view = render(<ConversationPanel {...props} />);
  return { ...view, props, rerenderWith: (next: Partial<ConversationPanelProps>) => view.rerender(<ConversationPanel {...props} {...next} />) };
}

describe('the first message to a draft contact', () => {
  it('creates the conversation, selects it, reloads the overview, then sends; the message shows once', async () => {
    const created = directWith('new', 'bob');
    const sent = message('new', 1, 'me');
    api.createDirectConversation.mockImplementation(async () => {
      order.push('create');
      return created;
    });
    api.sendMessage.mockImplementation(async () => {
      order.push('send');
      // The hub delivered the same message first.
      useConversationStore.getState().appendMessage(sent);
      return sent;
    });
    api.getConversation.mockReturnValue(new Promise(() => {}));
    api.getMessages.mockReturnValue(new Promise(() => {}));
    const view = renderPanel({
      selectedDraftContact: contact('bob'),
      onSelectConversation: vi.fn(() => {
        order.push(`select ${useConversationStore.getState().summaries.new ? 'after upsert' : 'before upsert'}`);
      }),
    });
    type('  hello bob  ');
    expect(hub.sendConversationTyping).not.toHaveBeenCalled(); // no conversation yet: no typing signal
    pressEnter();
    await frames();
    expect(order).toEqual(['create', 'select after upsert', 'overview', 'send']);
    expect(api.createDirectConversation).toHaveBeenCalledWith('bob');
    expect(api.sendMessage).toHaveBeenCalledWith('new', { content: 'hello bob' });
    expect(held('new')).toEqual([sent.id]);
    expect(input().value).toBe('');
    expect(view.props.onSelectConversation).toHaveBeenCalledWith('new');
  });

  it('keeps the first message when the conversation page it opened arrives after the send (lost-first-message regression)', async () => {
    const created = directWith('new', 'bob');
    const sent = message('new', 5, 'me');
    const opening = deferred<MessagePage>();
    api.createDirectConversation.mockResolvedValue(created);
    api.getConversation.mockResolvedValue(created);
    api.getMessages.mockReturnValue(opening.promise);
    api.sendMessage.mockResolvedValue(sent);
    const view = renderPanel({ selectedDraftContact: contact('bob') });
    // The workspace page selects the new conversation and drops the draft.
    view.props.onSelectConversation = vi.fn();
    (view.props.onSelectConversation as ReturnType<typeof vi.fn>).mockImplementation((id: string) =>
      view.rerenderWith({ selectedConversationId: id, selectedDraftContact: null }),
    );
    view.rerenderWith({ onSelectConversation: view.props.onSelectConversation });
    type('first');
    pressEnter();
    await frames();
    expect(api.getMessages).toHaveBeenCalledWith('new');
    expect(held('new')).toEqual([sent.id]);
    // The page was read before the message existed.
    await act(async () => opening.resolve(page([])));
    await frames();
    expect(held('new')).toEqual([sent.id]);
    expect(screen.getByText('text 5')).toBeInTheDocument();
  });

  it('puts the text back only into an empty composer after a failure, and reloads the overview on 403', async () => {
    api.createDirectConversation.mockResolvedValue(directWith('new', 'bob'));
    const failure = deferred<Message>();
    api.sendMessage.mockReturnValue(failure.promise);
    api.getConversation.mockReturnValue(new Promise(() => {}));
    api.getMessages.mockReturnValue(new Promise(() => {}));
    const view = renderPanel({ selectedConversationId: 'c1' });
    type('one');
    pressEnter();
    await frames();
    expect(input()).toBeDisabled();
    await act(async () => failure.reject(httpError(403)));
    await frames();
    expect(view.props.onRefreshOverview).toHaveBeenCalledTimes(1);
    expect(input().value).toBe('one');
    expect(input()).not.toBeDisabled();
    expect(toasts()).toEqual(['error: The message could not be sent']);

    const second = deferred<Message>();
    api.sendMessage.mockReturnValue(second.promise);
    pressEnter();
    await frames();
    type(''); // (disabled while sending; the user types after it returns)
    await act(async () => second.reject(httpError(500)));
    await frames();
    type('newer text');
    expect(input().value).toBe('newer text');
  });
});

describe('link previews', () => {
  const preview = { url: 'https://example.com/a', title: 'Example page', description: null, imageUrl: null, siteName: 'Example' };

  async function openWithText(value: string) {
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValue(page([]));
    api.sendMessage.mockImplementation(async () => message('c1', 1, 'me'));
    resolvePreview.mockResolvedValue(preview);
    const view = renderPanel({ selectedConversationId: 'c1' });
    await frames();
    type(value);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(400);
    });
    return view;
  }

  it('shows the preview of the link being written and sends it with the message', async () => {
    const view = await openWithText('look https://example.com/a');
    expect(resolvePreview).toHaveBeenCalledWith('https://example.com/a', expect.anything());
    expect(view.container.querySelector('.is-composer-preview')?.textContent).toContain('Example page');
    pressEnter();
    await frames();
    expect(api.sendMessage).toHaveBeenCalledWith('c1', { content: 'look https://example.com/a', linkPreview: preview });
  });

  it('sends a dismissed preview as suppressed, without the preview', async () => {
    const view = await openWithText('look https://example.com/a');
    const dismiss = view.container.querySelector('.is-composer-preview .link-preview-card-dismiss') as HTMLButtonElement;
    fireEvent.click(dismiss);
    expect(view.container.querySelector('.is-composer-preview')).toBeNull();
    pressEnter();
    await frames();
    expect(api.sendMessage).toHaveBeenCalledWith('c1', { content: 'look https://example.com/a', suppressLinkPreview: true });
  });
});

describe('switching conversations', () => {
  it('drops the answers for a conversation no longer shown, even a late failure', async () => {
    const a = { summary: deferred<ConversationSummary>(), page: deferred<MessagePage>() };
    api.getConversation.mockImplementation((id: string) => (id === 'a' ? a.summary.promise : Promise.resolve(directWith('b', 'carol'))));
    api.getMessages.mockImplementation((id: string) => (id === 'a' ? a.page.promise : Promise.resolve(page([message('b', 1)]))));
    const view = renderPanel({ selectedConversationId: 'a' });
    expect(hub.joinConversation).toHaveBeenCalledWith('a');
    view.rerenderWith({ selectedConversationId: 'b' });
    await frames();
    expect(hub.leaveConversation).toHaveBeenCalledWith('a');
    expect(held('b')).toEqual(['b-m1']);
    await act(async () => {
      a.summary.resolve(directWith('a', 'bob'));
      a.page.reject(new Error('late'));
    });
    await frames();
    expect(useConversationStore.getState().summaries.a).toBeUndefined();
    expect(held('a')).toEqual([]);
    expect(toasts()).toEqual([]);
    expect(useConversationStore.getState().activeConversationId).toBe('b');
  });
});

describe('older pages', () => {
  it('loads one page for a burst of scrolls near the top, keeps the view on what it showed, and shows the lead at the start', async () => {
    const newest = Array.from({ length: 30 }, (_, index) => message('c1', 31 + index));
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValueOnce(page(newest, true));
    renderPanel({ selectedConversationId: 'c1' });
    await frames();
    await frames();
    expect(document.querySelector('.friends-chat-lead')).toBeNull();
    expect(screen.getByRole('button', { name: 'Load more' })).toBeInTheDocument();
    expect(layout.scrollTop).toBe(layout.bottom); // opened at the newest

    const older = deferred<MessagePage>();
    api.getMessages.mockReturnValueOnce(older.promise);
    const stream = document.querySelector<HTMLElement>('.message-stream')!;
    const slotOf = (id: string) => document.querySelector(`[data-message-id="${id}"]`)?.closest<HTMLElement>('.message-slot');
    const startOf = (id: string) => Number(slotOf(id)!.style.transform.match(/translateY\((-?[\d.]+)px\)/)![1]);
    for (const top of [90, 50, 10]) {
      stream.scrollTop = top;
      fireEvent.scroll(stream);
    }
    expect(api.getMessages).toHaveBeenCalledTimes(2);
    expect(api.getMessages).toHaveBeenLastCalledWith('c1', 'c1-m31');
    await frames();
    const shownAt = startOf('c1-m31') - layout.scrollTop;
    await act(async () => older.resolve(page(Array.from({ length: 30 }, (_, index) => message('c1', 1 + index)), false)));
    await frames();
    expect(held('c1')).toHaveLength(60);
    expect(startOf('c1-m31') - layout.scrollTop).toBe(shownAt);
    expect(document.querySelector('.friends-chat-lead')).not.toBeNull();
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();
  });

  it('shows a toast when an older page fails and lets the next scroll try again', async () => {
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValueOnce(page(Array.from({ length: 30 }, (_, index) => message('c1', 31 + index)), true));
    renderPanel({ selectedConversationId: 'c1' });
    await frames();
    api.getMessages.mockRejectedValueOnce(new Error('down'));
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await frames();
    expect(toasts()).toEqual(['error: Older messages could not be loaded.']);
    expect(screen.getByRole('button', { name: 'Load more' })).toBeEnabled();
  });
});

describe('typing signals', () => {
  it('sends three signals for five seconds of keys without pause, and one signal per 2,000 ms', async () => {
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValue(page([]));
    renderPanel({ selectedConversationId: 'c1' });
    await frames();
    let text = '';
    for (let elapsed = 0; elapsed < 5_000; elapsed += 100) {
      text += 'a';
      type(text);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(100);
      });
    }
    expect(hub.sendConversationTyping).toHaveBeenCalledTimes(3);
    expect(hub.sendConversationTyping).toHaveBeenCalledWith('c1');
  });

  it('shows who is typing in this conversation', async () => {
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValue(page([]));
    renderPanel({ selectedConversationId: 'c1' });
    await frames();
    act(() => useRealtimeStore.getState().setTyping('c1', { userId: 'bob', username: 'bob', displayName: 'Bob' } as never));
    expect(screen.getByText(/Bob/, { selector: '.typing-indicator *, .typing-indicator' })).toBeInTheDocument();
  });
});

describe('reports', () => {
  const open = async () => {
    api.getConversation.mockResolvedValue(directWith('c1', 'bob'));
    api.getMessages.mockResolvedValue(page([message('c1', 1, 'bob'), message('c1', 2, 'me')]));
    renderPanel({ selectedConversationId: 'c1' });
    await frames();
    expect(screen.getAllByRole('button', { name: 'Report message' })).toHaveLength(1); // not on own messages
    fireEvent.click(screen.getByRole('button', { name: 'Report message' }));
    await frames();
  };
  const submit = async () => {
    const dialog = screen.getByRole('dialog');
    fireEvent.click(dialog.querySelector<HTMLButtonElement>('.modal-actions button:last-child, button[type=submit]')!);
    await frames();
  };

  it('closes with an info toast when the message was already reported (409)', async () => {
    await open();
    api.reportMessage.mockRejectedValue(httpError(409));
    await submit();
    expect(api.reportMessage).toHaveBeenCalledWith('c1', 'c1-m1', { reason: null });
    expect(toasts()).toEqual(['info: You already reported this message']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the dialog open after another failure', async () => {
    await open();
    api.reportMessage.mockRejectedValue(httpError(500));
    await submit();
    expect(toasts()).toEqual(['error: The message could not be reported']);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });
});

describe('the call button', () => {
  const open = async (summary: ConversationSummary) => {
    api.getConversation.mockResolvedValue(summary);
    api.getMessages.mockResolvedValue(page([]));
    useConversationStore.getState().upsertConversationSummary(summary);
    renderPanel({ selectedConversationId: summary.id });
    await frames();
  };

  it('rings only once the user is in the call: a join that failed rings no one', async () => {
    await open(directWith('c1', 'bob'));
    // The join shows its own toast and resolves without a room.
    fireEvent.click(screen.getByRole('button', { name: 'Call' }));
    await frames();
    expect(voice.joinConversationVoice).toHaveBeenCalledWith('c1');
    expect(voice.pingConversationVoice).not.toHaveBeenCalled();

    voice.joinConversationVoice.mockImplementation(async (id: string) => {
      useVoiceStore.setState({ activeScope: 'conversation', activeConversationId: id });
    });
    fireEvent.click(screen.getByRole('button', { name: 'Call' }));
    await frames();
    expect(voice.pingConversationVoice).toHaveBeenCalledTimes(1);
    expect(voice.refreshConversationVoiceParticipants).toHaveBeenCalledWith('c1');
    expect(toasts()).toEqual(['success: Call notification sent']);
  });

  it('only rings and refreshes while already in this call, and a failed ring says so', async () => {
    useVoiceStore.setState({ activeScope: 'conversation', activeConversationId: 'g1' });
    await open(makeConversation({ id: 'g1', type: 'group', name: 'Crew', members: [member('me', true), member('bob')] }));
    expect(screen.getByRole('button', { name: 'Leave' })).toBeInTheDocument();
    voice.pingConversationVoice.mockRejectedValueOnce(new Error('down'));
    fireEvent.click(screen.getByRole('button', { name: 'Start group call' }));
    await frames();
    expect(voice.joinConversationVoice).not.toHaveBeenCalled();
    expect(toasts()).toEqual(['error: The call notification could not be sent.']);
    fireEvent.click(screen.getByRole('button', { name: 'Start group call' }));
    await frames();
    expect(voice.pingConversationVoice).toHaveBeenCalledTimes(2);
    expect(toasts()).toContain('success: Group call notification sent');
  });
});

describe('adding people', () => {
  it('turns a direct conversation into a group with its toast, and keeps the picker open after a failure', async () => {
    const summary = directWith('c1', 'bob');
    api.getConversation.mockResolvedValue(summary);
    api.getMessages.mockResolvedValue(page([]));
    useConversationStore.getState().upsertConversationSummary(summary);
    const view = renderPanel({ selectedConversationId: 'c1', availableFriends: [contact('bob', 'c1'), contact('carol')] });
    await frames();
    fireEvent.click(screen.getByRole('button', { name: 'Add people' }));
    const picker = screen.getByRole('dialog', { name: 'Convert direct chat to a group' });
    expect(picker.querySelectorAll('.conversation-member-picker-item')).toHaveLength(1); // bob is a member already
    fireEvent.click(screen.getByRole('checkbox'));
    api.addMembers.mockRejectedValueOnce(httpError(500));
    fireEvent.click(screen.getByRole('button', { name: 'Create group' }));
    await frames();
    expect(api.addMembers).toHaveBeenCalledWith('c1', { userIds: ['carol'] });
    expect(toasts()).toEqual(['error: The members could not be added.']);
    expect(screen.getByRole('checkbox')).toBeChecked();

    const group = makeConversation({ id: 'c1', type: 'group', members: [member('me', true), member('bob'), member('carol')] });
    api.addMembers.mockResolvedValueOnce(group);
    fireEvent.click(screen.getByRole('button', { name: 'Create group' }));
    await frames();
    expect(useConversationStore.getState().summaries.c1?.type).toBe('group');
    expect(view.props.onSelectConversation).toHaveBeenCalledWith('c1');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toasts()).toContain('success: The direct conversation was converted into a group');
  });
});
