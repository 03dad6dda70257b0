import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SlashCommand } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useServerStore, useToastStore } from '../../core/stores';
import { makeMember, makeMessage } from '../../core/test/storeFactories';
import type { ComposerAttachment } from '../attachments/useComposerAttachments';

const api = vi.hoisted(() => ({
  send: vi.fn(async (_channelId: string, _body: { content: string; attachments: unknown[] }): Promise<unknown> => ({})),
  executeCommand: vi.fn(async () => undefined),
  getMessages: vi.fn(async (_channelId: string): Promise<unknown> => ({ messages: [], hasMore: false, oldestId: null })),
  createAttachmentUploadSession: vi.fn(),
  getAttachmentAccessUrl: vi.fn(),
}));
const resolvePreview = vi.hoisted(() =>
  vi.fn(async (url: string) => ({ url, siteName: 'a.test', title: 'A page', description: null, imageUrl: null })),
);
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  messageApi: api,
  linkPreviewApi: { resolve: resolvePreview },
}));
const upload = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('../../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/bridge')>()),
  uploadToPresignedPost: upload,
}));
const hub = vi.hoisted(() => ({ sendTyping: vi.fn(async (_id: string) => {}) }));
vi.mock('../realtime', () => hub);

const { MessageComposer } = await import('./MessageComposer');
const { useComposerAttachments } = await import('../attachments/useComposerAttachments');
const { useComposerDraftStore } = await import('./draftStore');
const { messageFoundAfterReconnect, useUnconfirmedSendStore } = await import('./unconfirmedSends');

const bob = makeMember({ userId: '11111111-1111-4111-8111-111111111111', username: 'bob', displayName: 'Bob' });
const command = (overrides: Partial<SlashCommand>): SlashCommand => ({
  id: 'cmd',
  name: 'roll',
  description: 'Rolls dice',
  botDisplayName: 'Dicey',
  botAvatarUrl: null,
  options: [],
  ...overrides,
});

/** The composer with the channel panel's attachment list, as the panel wires it. */
function Harness({ channelId }: { channelId: string }) {
  const files = useComposerAttachments();
  return (
    <>
      <MessageComposer
        channelId={channelId}
        channelName={channelId === 'c1' ? 'general' : 'random'}
        attachments={files.attachments}
        onFilesAdded={files.addFiles}
        onAttachmentRemove={files.removeAttachment}
        onAttachmentClear={files.clearAttachments}
        onAttachmentPatch={files.patchAttachment}
        canAddMoreAttachments={files.canAddMoreAttachments}
        hasAttachments={files.hasAttachments}
      />
      <output data-testid="files">{files.attachments.map((entry: ComposerAttachment) => `${entry.file.name}:${entry.status}`).join(',')}</output>
    </>
  );
}

const input = () => screen.getByRole('textbox') as HTMLTextAreaElement;
const type = (value: string) => fireEvent.change(input(), { target: { value, selectionStart: value.length, selectionEnd: value.length } });
const enter = (init: KeyboardEventInit = {}) => fireEvent.keyDown(input(), { key: 'Enter', ...init });
const toasts = () => useToastStore.getState().toasts.map((entry) => [entry.type, entry.message]);
const attach = (...names: string[]) =>
  fireEvent.change(document.querySelector('input.composer-hidden-file-input')!, { target: { files: names.map((name) => new File(['data'], name, { type: 'text/plain' })) } });
const apiError = (status: number, code: string) =>
  Object.assign(new Error(`Request failed with status code ${status}`), { isAxiosError: true, response: { status, data: { code, message: 'service text' } } });

beforeEach(() => {
  useServerStore.getState().reset();
  useChannelMessageStore.getState().reset();
  useComposerDraftStore.getState().reset();
  useUnconfirmedSendStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  useServerStore.setState({ activeServerId: 's1', members: { s1: [bob] }, roles: { s1: [] }, commands: { s1: [] } });
  for (const spy of [...Object.values(api), upload, hub.sendTyping]) spy.mockClear();
  api.send.mockImplementation(async () => ({}));
  api.createAttachmentUploadSession.mockImplementation(async (_c: string, body: { fileName: string }) => ({
    uploadUrl: 'http://storage.test/b',
    fields: { key: `k/${body.fileName}` },
    objectKey: `k/${body.fileName}`,
  }));
});
afterEach(() => vi.useRealTimers());

describe('sending', () => {
  it('sends the stored form of mentions with the reply, then empties the box and drops the reply', async () => {
    const answered = makeMessage({ id: 'm9', channelId: 'c1', authorDisplayName: 'Carol', content: `hi <@${bob.userId}>\n\n  there` });
    useChannelMessageStore.getState().setReplyTarget('c1', answered);
    render(<Harness channelId="c1" />);
    expect(screen.getByText('Replying')).toBeInTheDocument();
    expect(document.querySelector('.composer-reply-preview')!.textContent).toBe('hi @Bob there');
    expect(input()).toHaveAttribute('placeholder', 'Send a message to #general');

    type('thanks @bo');
    fireEvent.mouseDown(screen.getByRole('option', { name: /Bob/ }));
    expect(input().value).toBe('thanks @Bob ');
    // Enter with the list open picked the mention; now it sends.
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledOnce());
    expect(api.send).toHaveBeenCalledWith('c1', { content: `thanks <@${bob.userId}>`, replyToMessageId: 'm9', attachments: [] });
    await waitFor(() => expect(input().value).toBe(''));
    expect(useChannelMessageStore.getState().replyTargets.c1).toBeNull();
    expect(useComposerDraftStore.getState().drafts).toEqual({});
  });

  it('keeps keys typed right after a picked mention in order, however late the next frame comes', () => {
    const frames: FrameRequestCallback[] = [];
    const later = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    render(<Harness channelId="c1" />);
    type('Look @bo');
    enter();
    expect(input().value).toBe('Look @Bob ');
    // The next keys come before the page's next frame.
    type('Look @Bob he');
    for (const callback of frames.splice(0)) callback(performance.now());
    const { selectionStart } = input();
    const typed = `${input().value.slice(0, selectionStart)}re${input().value.slice(selectionStart)}`;
    expect(typed).toBe('Look @Bob here');
    later.mockRestore();
  });

  it('keeps the text, its mentions and the reply when the send fails', async () => {
    api.send.mockRejectedValueOnce(new Error('offline'));
    useChannelMessageStore.getState().setReplyTarget('c1', makeMessage({ id: 'm9', channelId: 'c1' }));
    render(<Harness channelId="c1" />);
    type('hello @bo');
    fireEvent.mouseDown(screen.getByRole('option', { name: /Bob/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Send message' }));
    await waitFor(() => expect(toasts()).toEqual([['error', 'The message could not be sent']]));
    expect(input().value).toBe('hello @Bob');
    expect(useChannelMessageStore.getState().replyTargets.c1?.id).toBe('m9');
    await waitFor(() => expect(input()).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'Send message' }));
    await waitFor(() => expect(api.send).toHaveBeenCalledTimes(2));
    expect(api.send.mock.calls[1]).toEqual(['c1', { content: `hello <@${bob.userId}>`, replyToMessageId: 'm9', attachments: [] }]);
  });

  it('keeps a send that got no answer as unconfirmed, and drops its text once the catch-up finds it posted', async () => {
    api.send.mockRejectedValueOnce(Object.assign(new Error('Network Error'), { isAxiosError: true, code: 'ERR_NETWORK' }));
    render(<Harness channelId="c1" />);
    type('see you at 5');
    enter();
    await waitFor(() => expect(toasts()).toEqual([['info', expect.stringContaining('the message may have been sent')]]));
    expect(input().value).toBe('see you at 5');
    expect(screen.getByText(/^Not confirmed/)).toBeInTheDocument();

    // Someone else's message with the same words is no confirmation.
    act(() => messageFoundAfterReconnect('channel:c1', makeMessage({ authorId: 'bob', content: 'see you at 5' }), 'me'));
    expect(input().value).toBe('see you at 5');
    act(() => messageFoundAfterReconnect('channel:c1', makeMessage({ authorId: 'me', content: 'see you at 5' }), 'me'));
    await waitFor(() => expect(input().value).toBe(''));
    expect(screen.queryByText(/^Not confirmed/)).toBeNull();
    expect(useComposerDraftStore.getState().drafts).toEqual({});
    expect(api.send).toHaveBeenCalledOnce();
  });

  it('after the own send, a window of older history gives way to the newest page, where the message shows', async () => {
    const older = [makeMessage({ id: 'old1', channelId: 'c1' }), makeMessage({ id: 'old2', channelId: 'c1' })];
    const sent = makeMessage({ id: 'mine', channelId: 'c1', authorId: 'me', content: 'back at the end' });
    api.getMessages.mockResolvedValue({ messages: [older[1], sent], hasMore: true, oldestId: 'old2' });
    const messages = useChannelMessageStore.getState();
    messages.setViewingOlder('c1', true);
    messages.setMessages('c1', older, true, 'old1');
    render(<Harness channelId="c1" />);
    type('back at the end');
    enter();
    await waitFor(() => expect(useChannelMessageStore.getState().viewingOlder.c1).toBe(false));
    expect(api.getMessages).toHaveBeenCalledExactlyOnceWith('c1');
    expect(useChannelMessageStore.getState().messages.c1!.map((message) => message.id)).toEqual(['old2', 'mine']);

    // At the newest already, nothing is loaded again: the hub brings the message.
    type('one more');
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledTimes(2));
    expect(api.getMessages).toHaveBeenCalledOnce();
  });

  it('does not send on the Enter that ends an input-method composition, nor on Shift+Enter or a blank box', async () => {
    render(<Harness channelId="c1" />);
    type('   ');
    enter();
    type('にほん');
    fireEvent.compositionStart(input());
    enter({ isComposing: true });
    enter({ keyCode: 229 });
    enter();
    fireEvent.compositionEnd(input());
    enter({ shiftKey: true });
    expect(api.send).not.toHaveBeenCalled();
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledOnce());
  });

  it('uploads the files first; a failed upload keeps the text and every file, and the retry uploads only the rest', async () => {
    upload.mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('Dosya depolama alanı hazır değil.'));
    render(<Harness channelId="c1" />);
    attach('one.txt', 'two.txt', 'three.txt');
    type('files');
    enter();
    await waitFor(() => expect(toasts()).toEqual([['error', 'The file could not be uploaded']]));
    expect(api.send).not.toHaveBeenCalled();
    expect(input().value).toBe('files');
    expect(screen.getByTestId('files').textContent).toBe('one.txt:uploaded,two.txt:error,three.txt:pending');
    expect(screen.getByText('4 B - The file could not be uploaded')).toBeInTheDocument();

    api.createAttachmentUploadSession.mockClear();
    await waitFor(() => expect(input()).toBeEnabled());
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledOnce());
    expect(api.createAttachmentUploadSession.mock.calls.map((call) => call[1].fileName)).toEqual(['two.txt', 'three.txt']);
    expect(api.send.mock.calls[0]![1].attachments).toEqual([
      { objectKey: 'k/one.txt', fileName: 'one.txt' },
      { objectKey: 'k/two.txt', fileName: 'two.txt' },
      { objectKey: 'k/three.txt', fileName: 'three.txt' },
    ]);
    await waitFor(() => expect(screen.getByTestId('files').textContent).toBe(''));
  });

  it('sends files alone, and runs one send at a time', async () => {
    let finish!: () => void;
    api.send.mockImplementationOnce(() => new Promise<unknown>((resolve) => (finish = () => resolve({}))));
    render(<Harness channelId="c1" />);
    expect(screen.getByRole('button', { name: 'Send message' })).toBeDisabled();
    attach('only.txt');
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledOnce());
    expect(screen.getByRole('button', { name: 'Sending message' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Attach file' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Remove attachment' })).toBeDisabled();
    enter();
    await act(async () => finish());
    expect(api.send).toHaveBeenCalledOnce();
    expect(api.send.mock.calls[0]![1]).toMatchObject({ content: '', attachments: [{ objectKey: 'k/only.txt', fileName: 'only.txt' }] });
  });
});

describe('drafts', () => {
  it('keeps a draft for each channel, mentions included, and a send clears only its own', async () => {
    const { rerender } = render(<Harness channelId="c1" />);
    type('for general @bo');
    fireEvent.mouseDown(screen.getByRole('option', { name: /Bob/ }));
    rerender(<Harness channelId="c2" />);
    expect(input().value).toBe('');
    expect(input()).toHaveAttribute('placeholder', 'Send a message to #random');
    type('for random');
    rerender(<Harness channelId="c1" />);
    expect(input().value).toBe('for general @Bob ');
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledWith('c1', expect.objectContaining({ content: `for general <@${bob.userId}>` })));
    await waitFor(() => expect(input().value).toBe(''));
    rerender(<Harness channelId="c2" />);
    expect(input().value).toBe('for random');
  });

  it('clears the draft of a channel the user left while its send was running', async () => {
    let finish!: () => void;
    api.send.mockImplementationOnce(() => new Promise<unknown>((resolve) => (finish = () => resolve({}))));
    const { rerender } = render(<Harness channelId="c1" />);
    type('sent from afar');
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledOnce());
    rerender(<Harness channelId="c2" />);
    await act(async () => finish());
    rerender(<Harness channelId="c1" />);
    expect(input().value).toBe('');
  });

  it('drops the reply target of the channel left behind', () => {
    useChannelMessageStore.getState().setReplyTarget('c1', makeMessage({ id: 'm1', channelId: 'c1' }));
    const { rerender } = render(<Harness channelId="c1" />);
    rerender(<Harness channelId="c2" />);
    expect(useChannelMessageStore.getState().replyTargets.c1).toBeNull();
  });
});

describe('typing signals', () => {
  it('sends one per 2,000 ms of typing, and none for an emptied box', () => {
    vi.useFakeTimers();
    render(<Harness channelId="c1" />);
    type('');
    expect(hub.sendTyping).not.toHaveBeenCalled();
    for (const text of ['h', 'he', 'hel', 'hell']) type(text);
    expect(hub.sendTyping).toHaveBeenCalledTimes(1);
    expect(hub.sendTyping).toHaveBeenCalledWith('c1');
    act(() => vi.advanceTimersByTime(2_000));
    type('hello');
    expect(hub.sendTyping).toHaveBeenCalledTimes(2);
  });
});

describe('slash commands', () => {
  const roll = command({ id: 'roll-a', name: 'roll', botDisplayName: 'Dicey', options: [{ name: 'sides', required: true }, { name: 'times', required: false }] });
  const rollB = command({ id: 'roll-b', name: 'roll', botDisplayName: 'Bones' });
  const ping = command({ id: 'ping', name: 'ping', description: 'Answers pong', botDisplayName: 'Pinger' });

  it('runs a resolved command with the whole line instead of sending a message', async () => {
    useServerStore.setState({ commands: { s1: [roll, ping] } });
    render(<Harness channelId="c1" />);
    type('/pi');
    expect(screen.getByRole('listbox', { name: 'Slash command suggestions' })).toBeInTheDocument();
    fireEvent.keyDown(input(), { key: 'Tab' });
    expect(input().value).toBe('/ping ');
    expect(screen.getByText('Answers pong', { selector: '.composer-command-copy span' })).toBeInTheDocument();
    type('/ping now @bo');
    fireEvent.mouseDown(screen.getByRole('option', { name: /Bob/ }));
    enter();
    await waitFor(() => expect(api.executeCommand).toHaveBeenCalledWith('c1', { commandId: 'ping', rawInput: '/ping now @Bob' }));
    expect(api.send).not.toHaveBeenCalled();
    await waitFor(() => expect(input().value).toBe(''));
  });

  it('refuses a name two bots share until one is picked, and keeps the pick only while the name stays', async () => {
    useServerStore.setState({ commands: { s1: [roll, rollB] } });
    render(<Harness channelId="c1" />);
    type('/roll 6');
    enter();
    expect(toasts()).toEqual([['error', 'This command is registered by more than one bot. Pick a bot from the list and try again.']]);
    type('/ro');
    const options = screen.getAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual([expect.stringContaining('Bones'), expect.stringContaining('Dicey')]);
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(input().value).toBe('/roll ');
    expect(document.querySelector('.composer-command-copy strong')!.textContent).toBe('/roll <sides> [times]');
    type('/rolls');
    expect(document.querySelector('.composer-command-bar')).toBeNull();
    type('/roll 6');
    enter();
    expect(toasts()).toHaveLength(2);
    expect(api.executeCommand).not.toHaveBeenCalled();
  });

  it('refuses a command with files or a reply, and sends unknown or bare slashes as messages', async () => {
    useServerStore.setState({ commands: { s1: [ping] } });
    useChannelMessageStore.getState().setReplyTarget('c1', makeMessage({ id: 'm1', channelId: 'c1' }));
    render(<Harness channelId="c1" />);
    type('/ping ');
    enter();
    expect(toasts()).toEqual([['error', 'Slash commands cannot currently be used together with attachments or replies.']]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear reply' }));
    for (const text of ['/ ', '/dance now']) {
      type(text);
      enter();
      await waitFor(() => expect(api.send).toHaveBeenLastCalledWith('c1', expect.objectContaining({ content: text.trim() })));
    }
    // A bare "/" offers every command; in a server without any it is a message.
    act(() => useServerStore.setState({ commands: { s1: [] } }));
    type('/');
    enter();
    await waitFor(() => expect(api.send).toHaveBeenLastCalledWith('c1', expect.objectContaining({ content: '/' })));
    expect(api.executeCommand).not.toHaveBeenCalled();
  });
});

describe('attach button', () => {
  it('empties the file input so the same file can be chosen again, and stops at five files', () => {
    render(<Harness channelId="c1" />);
    const picker = document.querySelector('input.composer-hidden-file-input') as HTMLInputElement;
    attach('a.txt');
    expect(picker.value).toBe('');
    attach('a.txt', 'b.txt', 'c.txt', 'd.txt');
    expect(screen.getByRole('button', { name: 'Attach file' })).toBeDisabled();
    expect(screen.getAllByRole('button', { name: 'Remove attachment' })).toHaveLength(5);
  });
});

it('refuses to say more than the service did when a send is refused by code', async () => {
  api.send.mockRejectedValueOnce(apiError(403, 'messages.send_blocked'));
  render(<Harness channelId="c1" />);
  type('hi');
  enter();
  await waitFor(() => expect(toasts()).toEqual([['error', 'Your ability to send messages is restricted.']]));
});

describe('link preview of the draft', () => {
  it('sends the preview shown, or the dismissal of it', async () => {
    render(<Harness channelId="c1" />);
    type('look https://a.test/page');
    const card = await screen.findByRole('button', { name: /A page/ }, { timeout: 2000 });
    expect(card.closest('.link-preview-card')?.classList.contains('is-composer-preview')).toBe(true);
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledTimes(1));
    expect(api.send.mock.calls[0]![1]).toMatchObject({ linkPreview: { url: 'https://a.test/page', title: 'A page' } });
    expect(api.send.mock.calls[0]![1]).not.toHaveProperty('suppressLinkPreview');

    type('again https://a.test/page');
    await screen.findByRole('button', { name: /A page/ }, { timeout: 2000 });
    fireEvent.click(screen.getByRole('button', { name: 'Hide link preview' }));
    expect(document.querySelector('.link-preview-card')).toBeNull();
    enter();
    await waitFor(() => expect(api.send).toHaveBeenCalledTimes(2));
    expect(api.send.mock.calls[1]![1]).toMatchObject({ suppressLinkPreview: true });
    expect(api.send.mock.calls[1]![1]).not.toHaveProperty('linkPreview');
  });
});
