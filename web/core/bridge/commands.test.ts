// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import type { UploadSession } from '../records';
import {
  checkForAppUpdate,
  downloadToFile,
  installAppUpdate,
  openExternalUrl,
  syncTrayMenuState,
  uploadToPresignedPost,
} from './commands';
import { isAutostartEnabled, setAutostartEnabled } from './autostart';
import { isDesktopRuntime } from './transport';
import { useSettingsStore } from '../settings/settingsStore';

const httpOnly = 'Yalnızca http veya https bağlantıları açılabilir.';
const unreachable = 'Dosya depolama servisine güvenli bağlantı kurulamadı.';
const updaterOnly = 'Updater yalnızca masaüstü uygulamasında çalışır.';

const session: UploadSession = {
  uploadUrl: 'https://storage.test/bucket',
  fields: { key: 'uploads/a.png', policy: 'p0l1cy', 'x-amz-signature': 'sig' },
  objectKey: 'uploads/a.png',
};

function pngFile(): File {
  return new File([new Uint8Array([137, 80, 78, 71, 0, 255])], 'a.png', { type: 'image/png' });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  useSettingsStore.getState().setLocalePreference('system');
});

describe('inside the shell', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
  });
  afterEach(() => shell.uninstall());

  it('is the desktop runtime', () => {
    expect(isDesktopRuntime()).toBe(true);
  });

  it('opens http and https links through the shell and passes a rejection on unchanged', async () => {
    await openExternalUrl('https://example.com/a?b=1');
    expect(shell.calls('open_external_url').map((c) => c.args)).toEqual([{ url: 'https://example.com/a?b=1' }]);

    shell.fail('open_external_url', 'Bağlantı açılamadı.');
    await expect(openExternalUrl('http://example.com')).rejects.toBe('Bağlantı açılamadı.');
  });

  it.each(['ftp://files.example.com/x', 'javascript:alert(1)', 'not a url', '', 'quorvel://auth?code=1'])(
    'refuses %j without sending anything',
    async (url) => {
      await expect(openExternalUrl(url)).rejects.toThrow(httpOnly);
      expect(shell.invocations).toHaveLength(0);
    },
  );

  it('gives the saved path, or a cancel when the dialog was dismissed', async () => {
    shell.handle('download_attachment_to_path', () => '/home/u/Downloads/a.png');
    await expect(downloadToFile('https://cdn.test/a', 'a.png')).resolves.toEqual({
      saved: true,
      cancelled: false,
      path: '/home/u/Downloads/a.png',
    });
    expect(shell.calls('download_attachment_to_path')[0]?.args).toEqual({ url: 'https://cdn.test/a', fileName: 'a.png' });

    shell.handle('download_attachment_to_path', () => null);
    await expect(downloadToFile('https://cdn.test/a', 'a.png')).resolves.toEqual({ saved: false, cancelled: true, path: null });

    shell.fail('download_attachment_to_path', 'İndirme başarısız oldu.');
    await expect(downloadToFile('https://cdn.test/a', 'a.png')).rejects.toBe('İndirme başarısız oldu.');
  });

  it('uploads the bytes beside the arguments, not as a list of numbers', async () => {
    await uploadToPresignedPost(session, pngFile());
    const [call] = shell.calls('upload_presigned_post');
    expect(call?.args).toEqual({
      url: session.uploadUrl,
      fields: session.fields,
      fileName: 'a.png',
      fileBytes: { $bytes: 0 },
    });
    expect([...(call?.bytes[0] ?? [])]).toEqual([137, 80, 78, 71, 0, 255]);
  });

  it('turns every upload failure into the generic text, a storage 413 included', async () => {
    shell.fail('upload_presigned_post', 'Dosya depolama servisi yüklemeyi reddetti (413).');
    await expect(uploadToPresignedPost(session, pngFile())).rejects.toThrow(new Error(unreachable));

    const unreadable = pngFile();
    vi.spyOn(unreadable, 'arrayBuffer').mockRejectedValue(new Error('gone'));
    await expect(uploadToPresignedPost(session, unreadable)).rejects.toThrow(new Error(unreachable));
  });

  it('checks, installs and syncs the tray through the native commands', async () => {
    const info = { version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null };
    shell.handle('check_for_app_update', () => info);
    await expect(checkForAppUpdate()).resolves.toEqual(info);
    shell.handle('check_for_app_update', () => null);
    await expect(checkForAppUpdate()).resolves.toBeNull();

    shell.fail('install_app_update', 'Güncelleme kurulamadı.');
    await expect(installAppUpdate()).rejects.toBe('Güncelleme kurulamadı.');

    await syncTrayMenuState(true, 'dnd', 'tr');
    expect(shell.calls('sync_tray_menu_state')[0]?.args).toEqual({
      isAuthenticated: true,
      presencePreference: 'dnd',
      language: 'tr',
    });
    expect(shell.calls('check_for_app_update')[0]?.args).toEqual({});
  });

  it('reads and switches start at sign-in through the facility', async () => {
    shell.handle('plugin:autostart|is_enabled', () => true);
    await expect(isAutostartEnabled()).resolves.toBe(true);
    await setAutostartEnabled(true);
    await setAutostartEnabled(false);
    expect(shell.commands()).toEqual(['plugin:autostart|is_enabled', 'plugin:autostart|enable', 'plugin:autostart|disable']);

    shell.fail('plugin:autostart|enable', 'Command plugin:autostart|enable not allowed by ACL');
    await expect(setAutostartEnabled(true)).rejects.toBe('Command plugin:autostart|enable not allowed by ACL');
  });
});

describe('in a plain browser', () => {
  it('is not the desktop runtime', () => {
    expect(isDesktopRuntime()).toBe(false);
  });

  it('opens a link in a new window and cuts it off from the page', async () => {
    const opened = { opener: window as unknown };
    const open = vi.spyOn(window, 'open').mockReturnValue(opened as unknown as Window);
    await openExternalUrl('https://example.com');
    expect(open).toHaveBeenCalledWith('https://example.com', '_blank');
    expect(opened.opener).toBeNull();
  });

  it('reports a blocked pop-up, and refuses other schemes before opening anything', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl('https://example.com')).rejects.toThrow(
      'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.',
    );
    open.mockClear();
    await expect(openExternalUrl('javascript:alert(1)')).rejects.toThrow(httpOnly);
    expect(open).not.toHaveBeenCalled();
  });

  it('downloads the bytes and saves them from an address of the page under the name, never as a page', async () => {
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const fetchMock = vi.fn(async () => new Response('<script>bad()</script>', { headers: { 'Content-Type': 'text/html' } }));
    vi.stubGlobal('fetch', fetchMock);
    const made: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      made.push(blob as Blob);
      return 'blob:saved';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    await expect(downloadToFile('javascript:alert(1)', 'x.pdf')).rejects.toThrow('Yalnızca http veya https bağlantıları açılabilir.');
    expect(fetchMock).not.toHaveBeenCalled();
    await expect(downloadToFile('https://cdn.test/f.html', 'report.html')).resolves.toEqual({ saved: true, cancelled: false, path: null });
    expect(click).toHaveBeenCalledTimes(1);
    const link = click.mock.contexts[0] as HTMLAnchorElement | undefined;
    expect([link?.href, link?.download, link?.target, link?.isConnected]).toEqual(['blob:saved', 'report.html', '', false]);
    expect(made[0]?.type).toBe('application/octet-stream');
    await vi.waitFor(() => expect(revoke).toHaveBeenCalledWith('blob:saved'));

    fetchMock.mockResolvedValueOnce(new Response(null, { status: 403 }));
    await expect(downloadToFile('https://cdn.test/f.html', 'report.html')).rejects.toThrow(/^$/);
    expect(click).toHaveBeenCalledTimes(1);
  });

  it('posts the fields in order, then the file, with no credentials', async () => {
    const fetchMock = vi.fn<typeof fetch>().mockResolvedValue(new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetchMock);
    await uploadToPresignedPost(session, pngFile());

    const [url, init] = fetchMock.mock.calls[0] ?? [];
    expect(url).toBe(session.uploadUrl);
    expect(init?.method).toBe('POST');
    expect(init?.credentials).toBe('omit');
    expect(init?.headers).toBeUndefined();
    const form = init?.body as FormData;
    expect([...form.keys()]).toEqual(['key', 'policy', 'x-amz-signature', 'file']);
    expect((form.get('file') as File).name).toBe('a.png');
  });

  it.each([
    [404, 'Dosya depolama alanı hazır değil.'],
    [413, 'Dosya boyutu izin verilen sınırı aşıyor.'],
    [500, 'Dosya yüklenemedi (500).'],
    [302, 'Dosya yüklenemedi (302).'],
  ])('maps a storage answer of %i to its text', async (status, message) => {
    vi.stubGlobal('fetch', vi.fn<typeof fetch>().mockResolvedValue(new Response(null, { status })));
    await expect(uploadToPresignedPost(session, pngFile())).rejects.toThrow(new Error(message));
  });

  it('reports storage it cannot reach', async () => {
    vi.stubGlobal('fetch', vi.fn<typeof fetch>().mockRejectedValue(new TypeError('Failed to fetch')));
    await expect(uploadToPresignedPost(session, pngFile())).rejects.toThrow(new Error(unreachable));
  });

  it('has no updater and no start at sign-in, and lets tray sync pass', async () => {
    await expect(checkForAppUpdate()).rejects.toThrow(updaterOnly);
    await expect(installAppUpdate()).rejects.toThrow(updaterOnly);
    await expect(isAutostartEnabled()).resolves.toBe(false);
    await expect(setAutostartEnabled(true)).rejects.toThrow('Autostart is only available in the desktop runtime.');
    await expect(syncTrayMenuState(true, 'online', 'en')).resolves.toBeUndefined();
  });
});
