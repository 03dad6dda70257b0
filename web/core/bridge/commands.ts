// The shell's native commands as the page calls them, each with what a
// plain browser does instead. The Error texts here are the wrappers' own; the
// callers show dictionary texts, never the shell's rejection texts.
import type { Locale } from '../i18n/types';
import type { Presence, UploadSession } from '../records';
import { invoke, isDesktopRuntime } from './transport';
import type { DownloadResult, UpdateInfo } from './types';

export const httpOnlyLinkMessage = 'Yalnızca http veya https bağlantıları açılabilir.';
export const popupBlockedMessage = 'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.';
export const storageUnreachableMessage = 'Dosya depolama servisine güvenli bağlantı kurulamadı.';
export const storageNotReadyMessage = 'Dosya depolama alanı hazır değil.';
export const fileTooLargeMessage = 'Dosya boyutu izin verilen sınırı aşıyor.';
export const updaterDesktopOnlyMessage = 'Updater yalnızca masaüstü uygulamasında çalışır.';
/** The shell's rejection of an install that found no room on the disk for the new program. */
export const updateNoSpaceMessage = 'Güncelleme için diskte yeterli boş alan yok.';

export function uploadFailedMessage(status: number): string {
  return `Dosya yüklenemedi (${status}).`;
}

function isHttpLink(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/** Opens an http or https link in the system browser (a new window outside the shell). */
export async function openExternalUrl(url: string): Promise<void> {
  if (typeof url !== 'string' || !isHttpLink(url)) throw new Error(httpOnlyLinkMessage);
  if (isDesktopRuntime()) {
    await invoke('open_external_url', { url });
    return;
  }
  const opened = window.open(url, '_blank');
  if (!opened) throw new Error(popupBlockedMessage);
  try {
    // Not "noopener": with it the browser answers null, which reads as blocked.
    opened.opener = null;
  } catch {
    // Already navigated away to another origin: nothing left to cut.
  }
}

/** The file at the address as untyped bytes; a failure carries no text, so the caller's own shows. */
async function fetchAsBytes(url: string): Promise<Blob> {
  let answer: Response;
  try {
    answer = await fetch(url, { credentials: 'omit', referrerPolicy: 'no-referrer' });
  } catch {
    throw new Error();
  }
  if (!answer.ok) throw new Error();
  return new Blob([await answer.arrayBuffer()], { type: 'application/octet-stream' });
}

/** Saves an attachment: the shell asks where; a browser downloads the bytes under the name. */
export async function downloadToFile(url: string, fileName: string): Promise<DownloadResult> {
  if (isDesktopRuntime()) {
    const path = await invoke<unknown>('download_attachment_to_path', { url, fileName });
    return typeof path === 'string'
      ? { saved: true, cancelled: false, path }
      : { saved: false, cancelled: true, path: null };
  }
  // A link of any other scheme (javascript:, data:) would run or show whatever it holds.
  if (typeof url !== 'string' || !isHttpLink(url)) throw new Error(httpOnlyLinkMessage);
  // A browser ignores the name of a link to another origin and shows the file
  // in a tab, where a page someone uploaded would run. The bytes are fetched
  // instead and saved from an address of this page, as plain bytes, so the
  // browser always saves them, under the given name.
  const address = URL.createObjectURL(await fetchAsBytes(url));
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has taken the bytes once the click returns; the address can go after this turn.
    setTimeout(() => URL.revokeObjectURL(address), 0);
  }
  return { saved: true, cancelled: false, path: null };
}

async function readBytes(file: Blob): Promise<Uint8Array> {
  if (typeof file.arrayBuffer === 'function') return new Uint8Array(await file.arrayBuffer());
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsArrayBuffer(file);
  });
}

/**
 * Stores a file in object storage through a presigned POST form. Inside the
 * shell the bytes travel as a Uint8Array, which the bridge carries compactly
 * (a list of numbers would be several times the file's size).
 */
export async function uploadToPresignedPost(session: UploadSession, file: File): Promise<void> {
  if (isDesktopRuntime()) {
    try {
      const fileBytes = await readBytes(file);
      await invoke('upload_presigned_post', {
        url: session.uploadUrl,
        fields: session.fields,
        fileName: file.name,
        fileBytes,
      });
    } catch {
      throw new Error(storageUnreachableMessage);
    }
    return;
  }

  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields ?? {})) form.append(name, value);
  form.append('file', file, file.name);
  let response: Response;
  try {
    // Storage trusts the signed form alone: no bearer token, no cookies.
    response = await fetch(session.uploadUrl, { method: 'POST', body: form, credentials: 'omit' });
  } catch {
    throw new Error(storageUnreachableMessage);
  }
  if (response.status >= 200 && response.status <= 299) return;
  if (response.status === 404) throw new Error(storageNotReadyMessage);
  if (response.status === 413) throw new Error(fileTooLargeMessage);
  throw new Error(uploadFailedMessage(response.status));
}

/** Asks the shell for a newer release; null when there is none. */
export async function checkForAppUpdate(): Promise<UpdateInfo | null> {
  if (!isDesktopRuntime()) throw new Error(updaterDesktopOnlyMessage);
  return (await invoke<UpdateInfo | null>('check_for_app_update', {})) ?? null;
}

/**
 * Downloads and installs the update; progress arrives through
 * `listenUpdaterProgress`. A successful install ends the process, so the
 * promise normally never settles.
 */
export async function installAppUpdate(): Promise<void> {
  if (!isDesktopRuntime()) throw new Error(updaterDesktopOnlyMessage);
  await invoke('install_app_update', {});
}

/** Tells the tray menu whether someone is signed in, which presence is chosen and the interface language its texts take. */
export async function syncTrayMenuState(isAuthenticated: boolean, presencePreference: Presence, language: Locale): Promise<void> {
  if (!isDesktopRuntime()) return;
  await invoke('sync_tray_menu_state', { isAuthenticated, presencePreference, language });
}
