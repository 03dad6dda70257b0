import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { MessageReaction } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useConversationStore, useToastStore } from '../../core/stores';
import { makeMessage } from '../../core/test/storeFactories';

const api = vi.hoisted(() => ({
  addReaction: vi.fn(),
  removeReaction: vi.fn(),
  getReactionDetails: vi.fn(),
  removeUserReaction: vi.fn(),
  clearAllReactions: vi.fn(),
}));
const conversationApiMock = vi.hoisted(() => ({ addReaction: vi.fn(), removeReaction: vi.fn(), getReactionDetails: vi.fn(), clearAllReactions: vi.fn() }));
const emojis = vi.hoisted(() => ({ server: vi.fn(), user: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return {
    ...actual,
    messageApi: { ...actual.messageApi, ...api },
    conversationApi: { ...actual.conversationApi, ...conversationApiMock },
    serverApi: { ...actual.serverApi, getEmojis: emojis.server },
    userApi: { ...actual.userApi, getEmojis: emojis.user },
  };
});

const { ReactionTray } = await import('./ReactionTray');
const { hubEventHandlers } = await import('../realtime/hubHandlers');
const { resetPendingReactions } = await import('./pendingReactions');

const channelId = 'channel-1';
const messageId = 'm1';
const scope = { kind: 'channel', channelId } as const;
const unicode = (emoji: string, count: number, mine: boolean): MessageReaction => ({
  key: emoji,
  kind: 'unicode',
  unicodeEmoji: emoji,
  customEmoji: null,
  count,
  reactedByCurrentUser: mine,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const stored = () => useChannelMessageStore.getState().messages[channelId]!.find((message) => message.id === messageId)!.reactions;
const summary = () => stored().map((r) => `${r.unicodeEmoji}${r.count}${r.reactedByCurrentUser ? '*' : ''}`);
const toasts = () => useToastStore.getState().toasts.map((toast) => [toast.type, toast.message]);
const hub = (reactions: MessageReaction[]) => hubEventHandlers.get('MessageReactionUpdated')!({ channelId, messageId, reactions });
const serverError = (status: number, body: unknown = {}) =>
  new AxiosError('failed', 'ERR', undefined, undefined, { status, data: body, statusText: '', headers: {}, config: { headers: new AxiosHeaders() } });

/** The tray as the row mounts it: it renders the store's list. */
function ConnectedTray(props: { canReact?: boolean; canRemoveOwn?: boolean; canManageReactions?: boolean; customEmojiSource?: { kind: 'server'; serverId: string } | null }) {
  const reactions = useChannelMessageStore((state) => state.messages[channelId]?.find((message) => message.id === messageId)?.reactions ?? []);
  return <ReactionTray scope={scope} messageId={messageId} reactions={reactions} canReact canRemoveOwn {...props} />;
}

function seed(reactions: MessageReaction[]) {
  useChannelMessageStore.getState().setMessages(channelId, [makeMessage({ id: messageId, channelId, reactions })], false, messageId);
}

const pill = (emoji: string) => screen.getByRole('button', { name: new RegExp(`^Reacted with ${emoji},`) });

beforeEach(() => {
  for (const spy of [...Object.values(api), ...Object.values(conversationApiMock), emojis.server, emojis.user]) spy.mockReset();
  resetPendingReactions();
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  useChannelMessageStore.getState().reset();
  useConversationStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});

describe('toggling a reaction', () => {
  it('shows the change at once, keeps it through a hub event of someone else’s, and rolls back only its own on failure', async () => {
    seed([unicode('🔥', 1, false)]);
    render(<ConnectedTray />);
    const request = deferred<unknown>();
    api.addReaction.mockReturnValue(request.promise);

    fireEvent.click(pill('🔥'));
    expect(summary()).toEqual(['🔥2*']);
    expect(pill('🔥')).toBeDisabled();

    // Someone else adds 👍 while ours is in flight: the hub's list does not hold ours yet.
    act(() => hub([unicode('🔥', 1, false), unicode('👍', 1, false)]));
    expect(summary()).toEqual(['🔥2*', '👍1']);

    await act(async () => request.reject(serverError(500)));
    expect(summary()).toEqual(['🔥1', '👍1']);
    expect(pill('🔥')).toBeEnabled();
    expect(toasts()).toEqual([['error', 'The reaction could not be applied.']]);
  });

  it('the hub event of the own change and the answer agree, in either order, without counting twice', async () => {
    seed([unicode('🔥', 1, false)]);
    render(<ConnectedTray />);
    const request = deferred<unknown>();
    api.addReaction.mockReturnValue(request.promise);
    fireEvent.click(pill('🔥'));
    act(() => hub([unicode('🔥', 2, true)]));
    expect(summary()).toEqual(['🔥2*']);
    await act(async () => request.resolve({ reactions: [unicode('🔥', 2, true)] }));
    expect(summary()).toEqual(['🔥2*']);

    // Taking it back: the answer comes first, then the hub.
    api.removeReaction.mockResolvedValue({ reactions: [unicode('🔥', 1, false)] });
    fireEvent.click(pill('🔥'));
    expect(summary()).toEqual(['🔥1']);
    await act(async () => {});
    act(() => hub([unicode('🔥', 1, false)]));
    expect(summary()).toEqual(['🔥1']);
    expect(api.removeReaction).toHaveBeenCalledWith(channelId, messageId, { unicodeEmoji: '🔥' });
  });

  it('an answer without a list keeps the change; a pick of an emoji already given takes it back and closes the picker', async () => {
    seed([unicode('🔥', 2, true)]);
    render(<ConnectedTray />);
    api.addReaction.mockResolvedValue('');
    fireEvent.click(screen.getByRole('button', { name: 'Add another reaction' }));
    fireEvent.click(screen.getByRole('option', { name: 'React with 👍' }));
    await act(async () => {});
    expect(summary()).toEqual(['🔥2*', '👍1*']);
    expect(document.querySelector('.reaction-picker-popover')).toBeNull();

    api.removeReaction.mockResolvedValue(undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Add another reaction' }));
    fireEvent.click(screen.getByRole('option', { name: 'React with 🔥' }));
    await act(async () => {});
    expect(api.removeReaction).toHaveBeenCalledWith(channelId, messageId, { unicodeEmoji: '🔥' });
    expect(summary()).toEqual(['🔥1', '👍1*']);
  });

  it('two reactions in flight at once stay disabled each until their own answer', async () => {
    seed([unicode('🔥', 1, false), unicode('👍', 1, false)]);
    render(<ConnectedTray />);
    const [first, second] = [deferred<unknown>(), deferred<unknown>()];
    api.addReaction.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    fireEvent.click(pill('🔥'));
    fireEvent.click(pill('👍'));
    await act(async () => first.resolve({ reactions: [unicode('🔥', 2, true), unicode('👍', 1, false)] }));
    expect(pill('🔥')).toBeEnabled();
    expect(pill('👍')).toBeDisabled();
    expect(summary()).toEqual(['🔥2*', '👍2*']);
    await act(async () => second.resolve({ reactions: [unicode('🔥', 2, true), unicode('👍', 2, true)] }));
    expect(summary()).toEqual(['🔥2*', '👍2*']);
  });
});

describe('what the pills offer', () => {
  // Adding needs the right to add; taking one's own back needs only the history, as the service has it.
  it.each<[string, { canReact: boolean; canRemoveOwn: boolean }, { own: boolean; other: boolean; ownInDialog: boolean }]>([
    ['reacting and the history', { canReact: true, canRemoveOwn: true }, { own: true, other: true, ownInDialog: true }],
    ['the history without reacting', { canReact: false, canRemoveOwn: true }, { own: true, other: false, ownInDialog: true }],
    ['neither', { canReact: false, canRemoveOwn: false }, { own: false, other: false, ownInDialog: false }],
  ])('with %s', async (_name, rights, offered) => {
    seed([unicode('🔥', 2, true), unicode('👍', 1, false)]);
    api.removeReaction.mockResolvedValue({ reactions: [unicode('🔥', 1, false), unicode('👍', 1, false)] });
    api.getReactionDetails.mockResolvedValue({ reactions: [] });
    render(<ConnectedTray {...rights} />);
    expect({ own: pill('🔥').matches(':enabled'), other: pill('👍').matches(':enabled') }).toEqual({ own: offered.own, other: offered.other });
    fireEvent.click(screen.getByRole('button', { name: 'View the 🔥 reaction' }));
    await act(async () => {});
    expect(!!within(screen.getByRole('dialog')).queryByRole('button', { name: 'Remove my reaction' })).toBe(offered.ownInDialog);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(pill('🔥'));
    await act(async () => {});
    expect(api.removeReaction).toHaveBeenCalledTimes(offered.own ? 1 : 0);
  });
});

describe('the tray’s shape', () => {
  it('draws no zero-count reaction, and only the anchor when nothing shows', () => {
    const { container } = render(
      <ReactionTray scope={scope} messageId={messageId} reactions={[unicode('🔥', 0, false)]} canReact canRemoveOwn showInlineAddButtonWhenEmpty={false} />,
    );
    expect(container.innerHTML).toBe('<div class="message-reaction-tray-shell is-anchor-only"></div>');
  });

  it('asks for the custom emojis on the first opening of its picker, and not again once it has some', async () => {
    seed([]);
    emojis.server.mockResolvedValue([{ id: 'e1', name: 'party', imageUrl: 'https://cdn.test/p.png', isAnimated: false, isExternal: true, sourceServerName: 'Other' }]);
    render(<ConnectedTray customEmojiSource={{ kind: 'server', serverId: 's1' }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add another reaction' }));
    expect(await screen.findByRole('option', { name: 'React with party • Other' }, { timeout: 4_000 })).toHaveAttribute('title', 'party • Other');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Add another reaction' }));
    await act(async () => {});
    expect(emojis.server).toHaveBeenCalledTimes(1);
  });
});

describe('the details dialog', () => {
  const details = {
    reactions: [
      {
        ...unicode('🔥', 2, true),
        users: [
          { userId: 'me', displayName: 'Me', username: 'me', avatarUrl: null, isCurrentUser: true },
          { userId: 'ben', displayName: 'Ben', username: 'ben', avatarUrl: null, isCurrentUser: false },
        ],
      },
    ],
  };

  it('lists who reacted; a moderator removes another’s reaction and the list reloads', async () => {
    seed([unicode('🔥', 2, true)]);
    api.getReactionDetails.mockResolvedValue(details);
    api.removeUserReaction.mockResolvedValue({ reactions: [unicode('🔥', 1, true)] });
    render(<ConnectedTray canManageReactions />);
    fireEvent.click(screen.getByRole('button', { name: 'View the 🔥 reaction' }));
    await act(async () => {});
    const dialog = screen.getByRole('dialog');
    // The heading's subtitle and the summary both count them.
    expect(within(dialog).getAllByText('2 reactions')).toHaveLength(2);
    expect(within(dialog).getByText('ben').parentElement).toHaveTextContent(/^@ben$/);
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Remove' })[1]!);
    await act(async () => {});
    expect(api.removeUserReaction).toHaveBeenCalledWith(channelId, messageId, 'ben', { unicodeEmoji: '🔥' });
    expect(summary()).toEqual(['🔥1*']);
    expect(api.getReactionDetails).toHaveBeenCalledTimes(2);
  });

  it('the own row takes back the own reaction, as the dialog’s own button does', async () => {
    seed([unicode('🔥', 2, true)]);
    api.getReactionDetails.mockResolvedValue(details);
    api.removeReaction.mockResolvedValue({ reactions: [unicode('🔥', 1, false)] });
    render(<ConnectedTray />);
    fireEvent.click(screen.getByRole('button', { name: 'View the 🔥 reaction' }));
    await act(async () => {});
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Remove' }));
    await act(async () => {});
    expect(api.removeUserReaction).not.toHaveBeenCalled();
    expect(api.removeReaction).toHaveBeenCalledWith(channelId, messageId, { unicodeEmoji: '🔥' });
  });

  it('a failed load shows its text in the dialog; a failed clear keeps the list and says so', async () => {
    seed([unicode('🔥', 2, true)]);
    api.getReactionDetails.mockRejectedValue(serverError(500));
    api.clearAllReactions.mockRejectedValue(serverError(500));
    render(<ConnectedTray canManageReactions />);
    fireEvent.click(screen.getByRole('button', { name: 'View the 🔥 reaction' }));
    await act(async () => {});
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('The reaction details could not be loaded.')).toHaveClass('is-error');
    expect(within(dialog).getByText('There are no users to show for this reaction.')).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Clear all reactions' }));
    await act(async () => {});
    expect(summary()).toEqual(['🔥2*']);
    expect(toasts()).toEqual([['error', 'Reactions could not be cleared.']]);
  });

  it('in a conversation there is neither clear-all nor another person’s remove button', async () => {
    useConversationStore.getState().setMessages('c1', [makeMessage({ id: messageId, conversationId: 'c1', reactions: [unicode('🔥', 2, true)] })], false, messageId);
    conversationApiMock.getReactionDetails.mockResolvedValue(details);
    render(
      <ReactionTray scope={{ kind: 'conversation', conversationId: 'c1' }} messageId={messageId} reactions={[unicode('🔥', 2, true)]} canReact canRemoveOwn canManageReactions />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'View the 🔥 reaction' }));
    await act(async () => {});
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).queryByRole('button', { name: 'Clear all reactions' })).toBeNull();
    expect(within(dialog).getAllByRole('button', { name: 'Remove' })).toHaveLength(1);
  });

  it.each<[string, Partial<MessageReaction>]>([
    ['a custom reaction missing its record', { key: 'gone', kind: 'custom', unicodeEmoji: null, customEmoji: null }],
    ['a word', { key: 'FREE PRIZE', unicodeEmoji: 'FREE PRIZE' }],
    ['a word turned around', { key: 'evil\u202Elive', unicodeEmoji: 'evil\u202Elive' }],
    ['a zero-width space', { key: '\u200B', unicodeEmoji: '\u200B' }],
    ['a NUL and a terminal colour', { key: 'a\u0000\u001b[31m', unicodeEmoji: 'a\u0000\u001b[31m' }],
    ['a lone surrogate', { key: '\uD800', unicodeEmoji: '\uD800' }],
    ['two emojis', { key: '\u{1F44D}\u{1F44D}', unicodeEmoji: '\u{1F44D}\u{1F44D}' }],
  ])('draws no pill for %s, only for the emoji beside it', (_name, fields) => {
    const emoji: MessageReaction = { key: '\u{1F525}', kind: 'unicode', unicodeEmoji: '\u{1F525}', customEmoji: null, count: 1, reactedByCurrentUser: false };
    const { container } = render(<ReactionTray scope={scope} messageId={messageId} reactions={[{ ...emoji, ...fields }, emoji]} canReact canRemoveOwn canManageReactions />);
    expect([...container.querySelectorAll('.message-reaction-pill-icon')].map((icon) => icon.textContent)).toEqual(['\u{1F525}']);
  });

  // Every kind the service keeps is drawn, whole: none is taken for other text.
  it.each([
    ['a face', '\u{1F600}'],
    ['a text-default emoji asking for emoji presentation', '\u2764\uFE0F'],
    ['a keycap', '1\uFE0F\u20E3'],
    ['a flag', '\u{1F1F9}\u{1F1F7}'],
    ['a subdivision flag', '\u{1F3F4}\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}'],
    ['a skin tone', '\u{1F44D}\u{1F3FD}'],
    ['a joined sequence', '\u{1F469}\u200D\u{1F4BB}'],
    ['a family of four', '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}'],
    ['a kiss of two skin-toned people', '\u{1F469}\u{1F3FB}\u200D\u2764\uFE0F\u200D\u{1F48B}\u200D\u{1F468}\u{1F3FF}'],
  ])('draws a pill for %s', (_name, text) => {
    const { container } = render(<ReactionTray scope={scope} messageId={messageId} reactions={[unicode(text, 1, false)]} canReact canRemoveOwn canManageReactions />);
    expect([...container.querySelectorAll('.message-reaction-pill-icon')].map((icon) => icon.textContent)).toEqual([text]);
  });
});
