// Payloads the shell exchanges with the page.
import type { Presence } from '../records';

/** The answer of the update check when there is an update. */
export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}

export type UpdaterProgressKind = 'started' | 'progress' | 'finished' | 'error';

/** One progress event of an update install; absent values are null. */
export interface UpdaterProgressPayload {
  kind: UpdaterProgressKind;
  version: string | null;
  contentLength: number | null;
  chunkLength: number | null;
  downloadedBytes: number | null;
}

/** A choice in the tray menu: log-out, or a presence. */
export interface TrayActionPayload {
  kind: 'logout' | 'setPresence';
  /** Null for log-out. */
  presence: Presence | null;
}

/** What a download gave. */
export interface DownloadResult {
  saved: boolean;
  cancelled: boolean;
  /** The saved file inside the shell; null when the browser handled it or nothing was saved. */
  path: string | null;
}

/** What a deep link or the start address asks for; both null means nothing to do. */
export interface DeepLinkTarget {
  /** A one-time code that signs the user in. */
  handoffCode: string | null;
  /** A server invite code. */
  inviteCode: string | null;
}
