import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { MessageAttachment } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useToastStore } from '../../core/stores';
import { installFakeShell, type FakeShell } from '../../core/test/fakeShell';

const api = vi.hoisted(() => ({
  createAttachmentUploadSession: vi.fn(),
  getAttachmentAccessUrl: vi.fn(),
}));
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  messageApi: api,
}));
const upload = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('../../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/bridge')>()),
  uploadToPresignedPost: upload,
}));

const { formatFileSize, inferContentType, maxAttachmentSizeBytes, refusedFilesText } = await import('./fileRules');
const { useComposerAttachments } = await import('./useComposerAttachments');
const { uploadAttachments } = await import('./uploadAttachments');
const { MessageAttachments } = await import('./MessageAttachments');

const errors = () => useToastStore.getState().toasts.filter((entry) => entry.type === 'error').map((entry) => entry.message);
const toasts = () => useToastStore.getState().toasts.map((entry) => [entry.type, entry.message]);
const sized = (name: string, size: number, type = 'text/plain') => {
  const file = new File(['x'], name, { type });
  Object.defineProperty(file, 'size', { value: size });
  return file;
};

let urls: string[];
beforeEach(() => {
  useToastStore.setState({ toasts: [] });
  urls = [];
  let n = 0;
  vi.stubGlobal('URL', Object.assign(URL, {
    createObjectURL: vi.fn(() => `blob:preview-${++n}`),
    revokeObjectURL: vi.fn((url: string) => urls.push(url)),
  }));
  for (const spy of [...Object.values(api), upload]) spy.mockReset();
});
afterEach(() => vi.unstubAllGlobals());

describe('file rules', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1_048_575, '1024.0 KB'],
    [1_048_576, '1.0 MB'],
    [26_214_400, '25.0 MB'],
    [5 * 1024 ** 4, '5242880.0 MB'],
  ])('formatFileSize(%i) is %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    ['photo.JPG', '', 'image/jpeg'],
    ['a.jpeg', '', 'image/jpeg'],
    ['a.PNG', '', 'image/png'],
    ['a.webp', '', 'image/webp'],
    ['a.gif', '', 'image/gif'],
    ['report.pdf', '', 'application/pdf'],
    ['archive.tar.gz', '', 'application/octet-stream'],
    ['README', '', 'application/octet-stream'],
    ['clip.png', 'video/mp4', 'video/mp4'],
  ])('%s typed %j is sent as %s', (name, type, expected) => {
    expect(inferContentType({ name, type })).toBe(expected);
  });

  it.each([
    ['en', 'A file could not be added. The limit is 25 MB per file.', '2 files could not be added. The limit is 25 MB per file.'],
    ['tr', 'Bir dosya eklenemedi. Dosya başına sınır 25 MB.', '2 dosya eklenemedi. Dosya başına sınır 25 MB.'],
  ] as const)('says one refusal and many refusals in %s', (language, one, many) => {
    useSettingsStore.setState({ localePreference: language });
    onTestFinished(() => {
      useSettingsStore.setState({ localePreference: 'system' });
    });
    expect(refusedFilesText(1)).toBe(one);
    expect(refusedFilesText(2)).toBe(many);
  });
});

describe('choosing files', () => {
  it.each([
    ['exactly 25 MiB is taken', [sized('a.bin', maxAttachmentSizeBytes)], 1, []],
    ['one byte more is refused', [sized('a.bin', maxAttachmentSizeBytes + 1)], 0, ['A file could not be added. The limit is 25 MB per file.']],
    ['an empty file is refused', [sized('a.bin', 0)], 0, ['A file could not be added. The limit is 25 MB per file.']],
    ['a blank name is refused', [sized('   ', 3)], 0, ['A file could not be added. The limit is 25 MB per file.']],
    ['seven files keep five', Array.from({ length: 7 }, (_, i) => sized(`f${i}.txt`, 3)), 5, ['2 files could not be added. The limit is 25 MB per file.']],
    ['a refused file leaves room for the next', [sized('big', maxAttachmentSizeBytes + 1), sized('ok.txt', 2)], 1, ['A file could not be added. The limit is 25 MB per file.']],
    ['nothing chosen does nothing', [], 0, []],
  ])('%s', (_name, files, kept, shown) => {
    const { result } = renderHook(() => useComposerAttachments());
    act(() => result.current.addFiles(files));
    expect(result.current.attachments).toHaveLength(kept);
    expect(errors()).toEqual(shown);
  });

  it('counts files added in one go before the list renders, and adds the same file twice', () => {
    const { result } = renderHook(() => useComposerAttachments());
    const file = sized('same.txt', 4);
    act(() => {
      result.current.addFiles([file, file, file]);
      result.current.addFiles([file, file, file]);
    });
    expect(result.current.attachments.map((entry) => entry.file)).toEqual([file, file, file, file, file]);
    expect(new Set(result.current.attachments.map((entry) => entry.id)).size).toBe(5);
    expect(result.current.canAddMoreAttachments).toBe(false);
    expect(errors()).toEqual(['A file could not be added. The limit is 25 MB per file.']);
  });

  it('gives images an object URL and revokes each one when it leaves, at clear and at unmount', () => {
    const { result, unmount } = renderHook(() => useComposerAttachments());
    act(() => result.current.addFiles([sized('a.png', 3, 'image/png'), sized('b.txt', 3), sized('c.png', 3, 'image/png'), sized('d.png', 3, 'image/png')]));
    expect(result.current.attachments.map((entry) => entry.previewUrl)).toEqual(['blob:preview-1', null, 'blob:preview-2', 'blob:preview-3']);
    act(() => result.current.removeAttachment(result.current.attachments[0]!.id));
    expect(urls).toEqual(['blob:preview-1']);
    act(() => result.current.removeAttachment(result.current.attachments[1]!.id));
    act(() => result.current.patchAttachment(result.current.attachments[0]!.id, { status: 'error', error: 'no' }));
    expect(result.current.attachments[0]).toMatchObject({ status: 'error', error: 'no' });
    unmount();
    expect(urls).toEqual(['blob:preview-1', 'blob:preview-2', 'blob:preview-3']);
  });
});

describe('uploading', () => {
  const session = (key: string) => ({ uploadUrl: 'http://storage.test/bucket', fields: { key }, objectKey: key, publicUrl: `http://storage.test/${key}` });

  it('stops at the first failure, keeps what was stored, and the next try uploads only the rest', async () => {
    const { result } = renderHook(() => useComposerAttachments());
    act(() => result.current.addFiles([sized('one.txt', 1), sized('two', 2), sized('three.pdf', 3)]));
    api.createAttachmentUploadSession.mockImplementation(async (_channel: string, body: { fileName: string }) => session(`k/${body.fileName}`));
    upload.mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('Dosya depolama alanı hazır değil.'));

    await act(() => expect(uploadAttachments('c1', result.current.attachments, result.current.patchAttachment)).rejects.toThrow());
    expect(result.current.attachments.map((entry) => [entry.status, entry.objectKey, entry.error])).toEqual([
      ['uploaded', 'k/one.txt', null],
      ['error', null, 'The file could not be uploaded'],
      ['pending', null, null],
    ]);
    expect(api.createAttachmentUploadSession.mock.calls.map((call) => call[1])).toEqual([
      { fileName: 'one.txt', contentType: 'text/plain', size: 1 },
      { fileName: 'two', contentType: 'text/plain', size: 2 },
    ]);

    api.createAttachmentUploadSession.mockClear();
    let uploaded: unknown;
    await act(async () => {
      uploaded = await uploadAttachments('c1', result.current.attachments, result.current.patchAttachment);
    });
    expect(api.createAttachmentUploadSession.mock.calls.map((call) => call[1].fileName)).toEqual(['two', 'three.pdf']);
    expect(uploaded).toEqual([
      { objectKey: 'k/one.txt', fileName: 'one.txt' },
      { objectKey: 'k/two', fileName: 'two' },
      { objectKey: 'k/three.pdf', fileName: 'three.pdf' },
    ]);
    expect(result.current.attachments.map((entry) => entry.status)).toEqual(['uploaded', 'uploaded', 'uploaded']);
  });

  it('shows the text of a refused upload session by its code', async () => {
    const { result } = renderHook(() => useComposerAttachments());
    act(() => result.current.addFiles([sized('big.bin', 5)]));
    const refused = Object.assign(new Error('Request failed'), {
      isAxiosError: true,
      response: { status: 403, data: { code: 'messages.operation_forbidden', message: 'service text' } },
    });
    api.createAttachmentUploadSession.mockRejectedValue(refused);
    await act(() => expect(uploadAttachments('c1', result.current.attachments, result.current.patchAttachment)).rejects.toThrow());
    expect(result.current.attachments[0]!.error).toBe('You are not allowed to do this.');
  });
});

describe('attachments in a message', () => {
  const picture: MessageAttachment = { id: 'a1', fileName: 'cat.png', url: 'http://cdn.test/cat.png', contentType: 'image/png', sizeBytes: 2048, isImage: true };
  const paper: MessageAttachment = { id: 'a2', fileName: 'plan.pdf', url: 'http://cdn.test/plan.pdf', contentType: 'application/pdf', sizeBytes: 1_048_576, isImage: false };
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
  });

  it('keeps the stored address of an image when no access address can be had, and switches when one comes', async () => {
    api.getAttachmentAccessUrl.mockRejectedValueOnce(new Error('403'));
    const { unmount } = render(<MessageAttachments channelId="c1" messageId="m1" attachments={[picture]} />);
    await waitFor(() => expect(api.getAttachmentAccessUrl).toHaveBeenCalledWith('c1', 'm1', 'a1'));
    expect(screen.getByRole('img', { name: 'cat.png' })).toHaveAttribute('src', picture.url);
    unmount();

    api.getAttachmentAccessUrl.mockResolvedValueOnce({ url: 'http://cdn.test/cat.png?sig=1' });
    render(<MessageAttachments channelId="c1" messageId="m1" attachments={[picture]} />);
    await waitFor(() => expect(screen.getByRole('img', { name: 'cat.png' })).toHaveAttribute('src', 'http://cdn.test/cat.png?sig=1'));
  });

  it('opens the preview on the document body, stops the page scrolling, and closes on Escape and on the backdrop', async () => {
    api.getAttachmentAccessUrl.mockResolvedValue({ url: 'http://cdn.test/cat.png?sig=2' });
    render(<MessageAttachments channelId="c1" messageId="m1" attachments={[picture]} />);
    fireEvent.click(screen.getByRole('button', { name: /^Preview image ?cat\.png/ }));
    const dialog = screen.getByRole('dialog', { name: 'cat.png preview' });
    expect(dialog.parentElement!.parentElement).toBe(document.body);
    expect(document.body.style.overflow).toBe('hidden');
    expect(screen.getByText('2.0 KB', { selector: '.image-preview-copy span' })).toBeInTheDocument();
    fireEvent.click(dialog);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.body.style.overflow).toBe('');
    fireEvent.click(screen.getByRole('button', { name: /^Preview image ?cat\.png/ }));
    fireEvent.click(document.querySelector('.image-preview-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['the shell saved it', (s: FakeShell) => s.handle('download_attachment_to_path', () => '/home/me/plan.pdf'), [['success', 'File saved']]],
    ['the save dialog was closed', (s: FakeShell) => s.handle('download_attachment_to_path', () => null), []],
    ['the shell refused', (s: FakeShell) => s.fail('download_attachment_to_path', 'İndirme başarısız oldu.'), [['error', 'The file could not be saved']]],
  ] as const)('saves through the shell: %s', async (_name, answer, shown) => {
    shell = installFakeShell();
    answer(shell);
    api.getAttachmentAccessUrl.mockResolvedValue({ url: 'http://cdn.test/plan.pdf?sig=3' });
    render(<MessageAttachments channelId="c1" messageId="m1" attachments={[paper]} />);
    const button = screen.getByRole('button', { name: 'Save' });
    fireEvent.click(button);
    expect(button).toHaveTextContent('Saving...');
    expect(button).toBeDisabled();
    await waitFor(() => expect(button).toHaveTextContent('Save'));
    expect(button).toBeEnabled();
    expect(shell.calls('download_attachment_to_path')[0]?.args).toEqual({ url: 'http://cdn.test/plan.pdf?sig=3', fileName: 'plan.pdf' });
    expect(toasts()).toEqual(shown);
  });

  it.each([
    ['a download on the page’s own origin', `${window.location.origin}/files/plan.pdf`, 200, [['success', 'Download started']], 1],
    ['storage of another origin, saved from the bytes, never shown in a tab', 'http://cdn.test/plan.pdf?sig=4', 200, [['success', 'Download started']], 1],
    ['storage that refuses', 'http://cdn.test/plan.pdf?sig=4', 403, [['error', 'The file could not be saved']], 0],
    ['a script address, never followed', 'javascript:alert(1)', 200, [['error', 'Only http or https links can be opened.']], 0],
  ])('in a browser: %s', async (_, url, status, shown, clicks) => {
    api.getAttachmentAccessUrl.mockResolvedValueOnce({ url });
    const fetchMock = vi.fn(async () => new Response('<script>bad()</script>', { status, headers: { 'Content-Type': 'text/html' } }));
    vi.stubGlobal('fetch', fetchMock);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    onTestFinished(() => click.mockRestore());
    render(<MessageAttachments channelId="c1" messageId="m1" attachments={[paper]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(toasts()).toEqual(shown));
    expect(click).toHaveBeenCalledTimes(clicks);
    if (clicks === 0) return;
    // The bytes, untyped, from an address of the page, under the row's name.
    const link = click.mock.contexts[0] as HTMLAnchorElement;
    expect([link.href, link.download, link.target]).toEqual(['blob:preview-1', 'plan.pdf', '']);
    expect(fetchMock).toHaveBeenCalledWith(url, { credentials: 'omit', referrerPolicy: 'no-referrer' });
  });

  it('saves a file under the name its row shows, an override taken out', async () => {
    shell = installFakeShell();
    shell.handle('download_attachment_to_path', () => '/home/me/invoicefdp.exe');
    api.getAttachmentAccessUrl.mockResolvedValue({ url: 'http://cdn.test/x?sig=5' });
    const { container } = render(<MessageAttachments channelId="c1" messageId="m1" attachments={[{ ...paper, fileName: 'invoice\u202Efdp.exe' }]} />);
    expect(container.querySelector('.message-attachment-copy strong')).toHaveTextContent(/^invoicefdp\.exe$/);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(shell!.calls('download_attachment_to_path')).toHaveLength(1));
    expect(shell.calls('download_attachment_to_path')[0]?.args).toEqual({ url: 'http://cdn.test/x?sig=5', fileName: 'invoicefdp.exe' });
  });

  it('downloads in a browser, and a refused access address says why by its code', async () => {
    api.getAttachmentAccessUrl.mockResolvedValueOnce({ url: 'http://cdn.test/plan.pdf?sig=4' });
    vi.stubGlobal('fetch', vi.fn(async () => new Response('bytes')));
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    render(<MessageAttachments channelId="c1" messageId="m1" attachments={[paper]} />);
    expect(screen.getByText('1.0 MB')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(toasts()).toEqual([['success', 'Download started']]));
    expect(click).toHaveBeenCalledOnce();

    useToastStore.setState({ toasts: [] });
    api.getAttachmentAccessUrl.mockRejectedValueOnce(
      Object.assign(new Error('Request failed with status code 404'), { isAxiosError: true, response: { status: 404, data: { code: 'nope.unknown', message: 'service text' } } }),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(toasts()).toEqual([['error', 'The file could not be saved']]));
  });
});
