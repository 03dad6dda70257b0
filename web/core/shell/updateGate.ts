// The start-up update gate: inside the desktop shell the page asks for an update
// before it shows anything, installs it with a progress screen when there is one,
// and never keeps the user out when the check itself fails or hangs.
import { updateNoSpaceMessage } from '../bridge';
import { getApiErrorMessage, translate, type DictionaryKey, type Translator } from '../i18n';

type StartupUpdatePhase = 'idle' | 'checking' | 'downloading' | 'error';

export interface StartupUpdateState {
  /** `idle` means the gate is open and the application is shown. */
  phase: StartupUpdatePhase;
  version: string | null;
  /** The line under the title. */
  detail: string;
  /** Share downloaded, 0 to 1; null shows an indeterminate bar. */
  progress: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
}

/** What `check_for_app_update` answers when there is an update. */
export interface StartupUpdateInfo {
  version: string;
  currentVersion?: string | null;
  notes?: string | null;
  pubDate?: string | null;
}

/** The payload of the shell's update-progress event; absent values are null. */
export interface StartupUpdateProgress {
  kind: 'started' | 'progress' | 'finished' | 'error' | string;
  version: string | null;
  contentLength: number | null;
  chunkLength: number | null;
  downloadedBytes: number | null;
}

const startupSafetyTimeoutMs = 20_000;

export const openGateState: StartupUpdateState = Object.freeze({
  phase: 'idle',
  version: null,
  detail: '',
  progress: null,
  downloadedBytes: 0,
  totalBytes: null,
});

export function checkingGateState(t: Translator = translate): StartupUpdateState {
  return {
    phase: 'checking',
    version: null,
    detail: t('app.updater.startupChecking'),
    progress: null,
    downloadedBytes: 0,
    totalBytes: null,
  };
}

const byteUnits = ['B', 'KB', 'MB', 'GB'] as const;

/** "512 B", "1.5 KB", "1.0 MB"; anything not positive or not finite is "0 B". */
export function formatByteSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < byteUnits.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(unit === 0 ? 0 : 1)} ${byteUnits[unit]}`;
}

/**
 * The text of a failed install, wherever it was started; the shell's own
 * rejection text is never shown.
 */
export function getUpdateErrorMessage(error: unknown, fallbackKey: DictionaryKey = 'app.updater.downloadFailed'): string {
  // Trying again changes nothing until space is freed, so the user is told.
  if (error === updateNoSpaceMessage) return translate('app.updater.diskFull');
  return getApiErrorMessage(error, fallbackKey);
}

export type UpdateGateAction =
  | { type: 'open' }
  | { type: 'checking' }
  | { type: 'updateFound'; info: StartupUpdateInfo }
  | { type: 'progress'; payload: StartupUpdateProgress }
  | { type: 'installFailed'; detail: string };

function numberOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The gate state after a progress event of the shell. */
export function applyUpdateProgress(
  state: StartupUpdateState,
  payload: StartupUpdateProgress,
  t: Translator = translate,
): StartupUpdateState {
  const version = textOrNull(payload.version) ?? state.version;
  switch (payload.kind) {
    case 'started':
      return {
        phase: 'downloading',
        version: textOrNull(payload.version),
        detail: t('app.updater.downloading'),
        progress: 0,
        downloadedBytes: 0,
        totalBytes: numberOrNull(payload.contentLength),
      };
    case 'progress': {
      const downloaded = numberOrNull(payload.downloadedBytes) ?? state.downloadedBytes;
      const total = numberOrNull(payload.contentLength) ?? state.totalBytes;
      const known = total !== null && total > 0;
      return {
        phase: 'downloading',
        version,
        detail: known
          ? t('app.updater.downloadProgressWithTotal', {
              downloaded: formatByteSize(downloaded),
              total: formatByteSize(total),
            })
          : t('app.updater.downloadProgress', { downloaded: formatByteSize(downloaded) }),
        progress: known ? Math.min(1, downloaded / total) : null,
        downloadedBytes: downloaded,
        totalBytes: total,
      };
    }
    case 'finished':
      return { ...state, phase: 'downloading', version, progress: 1, detail: t('app.updater.finishing') };
    case 'error':
      // An install that failed (also one started from the settings screen, whose
      // rejection the gate never sees) must not leave the progress screen up
      // without a way out: offer Retry and Skip.
      return state.phase === 'downloading'
        ? { ...state, phase: 'error', detail: t('app.updater.downloadFailed') }
        : state;
    default:
      return state;
  }
}

/** The gate's state machine; pure apart from the texts it looks up. */
export function updateGateReducer(
  state: StartupUpdateState,
  action: UpdateGateAction,
  t: Translator = translate,
): StartupUpdateState {
  switch (action.type) {
    case 'open':
      return state.phase === 'idle' ? state : openGateState;
    case 'checking':
      return checkingGateState(t);
    case 'updateFound': {
      const notes = typeof action.info.notes === 'string' ? action.info.notes.trim() : '';
      return {
        phase: 'downloading',
        version: textOrNull(action.info.version),
        detail: notes || t('app.updater.updateFound'),
        progress: 0,
        downloadedBytes: 0,
        totalBytes: null,
      };
    }
    case 'progress':
      return applyUpdateProgress(state, action.payload, t);
    case 'installFailed':
      return { ...state, phase: 'error', detail: action.detail };
  }
}

interface UpdateGateDeps {
  isDesktop: boolean;
  check: () => Promise<StartupUpdateInfo | null>;
  install: () => Promise<unknown>;
  listenProgress: (handler: (payload: StartupUpdateProgress) => void) => Promise<() => void>;
  dispatch: (action: UpdateGateAction) => void;
  timeoutMs?: number;
}

/**
 * Runs one attempt of the gate and gives the function that ends it (Retry or
 * unmount): after that nothing of this attempt touches the state again.
 */
export function startUpdateGateAttempt(deps: UpdateGateDeps): () => void {
  const { dispatch } = deps;
  if (!deps.isDesktop) {
    dispatch({ type: 'open' });
    return () => {};
  }

  let current = true;
  let answered = false;
  let installBegun = false;
  let removeListener: (() => void) | null = null;

  const timer = setTimeout(() => {
    if (!current || answered) return;
    console.warn('[app] startup updater check exceeded safety timeout, skipping');
    dispatch({ type: 'open' });
  }, deps.timeoutMs ?? startupSafetyTimeoutMs);

  deps
    .listenProgress((payload) => {
      if (current) dispatch({ type: 'progress', payload });
    })
    .then(
      (remover) => {
        if (current) removeListener = remover;
        else remover();
      },
      (error: unknown) => console.warn('[app] updater progress listener failed', error),
    );

  dispatch({ type: 'checking' });

  const fail = (error: unknown) => {
    answered = true;
    if (!current) return;
    // A failed check never blocks the application; a failed install offers Retry and Skip.
    if (installBegun) dispatch({ type: 'installFailed', detail: getUpdateErrorMessage(error) });
    else dispatch({ type: 'open' });
  };

  const run = async () => {
    let info: StartupUpdateInfo | null;
    try {
      info = await deps.check();
    } catch (error) {
      fail(error);
      return;
    }
    answered = true;
    if (!current) return;
    if (!info) {
      dispatch({ type: 'open' });
      return;
    }
    installBegun = true;
    dispatch({ type: 'updateFound', info });
    try {
      await deps.install();
    } catch (error) {
      fail(error);
    }
  };
  void run();

  return () => {
    current = false;
    clearTimeout(timer);
    removeListener?.();
    removeListener = null;
  };
}
