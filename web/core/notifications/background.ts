// Whether the user is looking at the application: the page's own focus and
// visibility, and the shell window's focus, visibility and minimised state.
import { isDesktopRuntime } from '../bridge/transport';
import { getCurrentWindow } from '../bridge/window';

interface DesktopNotificationState {
  browserFocused: boolean;
  documentVisible: boolean;
  /** Null when the shell gave no answer. */
  shellFocused: boolean | null;
  shellVisible: boolean | null;
  shellMinimized: boolean | null;
}

function initialState(): DesktopNotificationState {
  const hasDocument = typeof document !== 'undefined';
  return {
    browserFocused: hasDocument ? document.hasFocus() : true,
    documentVisible: hasDocument ? document.visibilityState === 'visible' : true,
    shellFocused: null,
    shellVisible: null,
    shellMinimized: null,
  };
}

export const desktopNotificationState: DesktopNotificationState = initialState();

async function answerOrNull(question: () => Promise<boolean>): Promise<boolean | null> {
  try {
    return await question();
  } catch {
    return null;
  }
}

/** Re-reads the shell window's focus, visibility and minimised state. */
export async function refreshWindowState(): Promise<void> {
  if (!isDesktopRuntime()) return;
  const window = getCurrentWindow();
  const [focused, visible, minimized] = await Promise.all([
    answerOrNull(() => window.isFocused()),
    answerOrNull(() => window.isVisible()),
    answerOrNull(() => window.isMinimized()),
  ]);
  desktopNotificationState.shellFocused = focused;
  desktopNotificationState.shellVisible = visible;
  desktopNotificationState.shellMinimized = minimized;
}

/** True when the user is not looking at the application. An unknown shell state counts as looking. */
export async function isAppInBackground(): Promise<boolean> {
  const pageActive = desktopNotificationState.browserFocused && desktopNotificationState.documentVisible;
  if (!isDesktopRuntime()) return !pageActive;
  await refreshWindowState();
  const { shellFocused, shellVisible, shellMinimized } = desktopNotificationState;
  const windowActive = shellFocused !== false && shellVisible !== false && shellMinimized !== true;
  return !(pageActive && windowActive);
}

/** Keeps the page's focus and visibility as the browser reports them. */
export function followPageFocus(): void {
  window.addEventListener('focus', () => {
    desktopNotificationState.browserFocused = true;
  });
  window.addEventListener('blur', () => {
    desktopNotificationState.browserFocused = false;
  });
  document.addEventListener('visibilitychange', () => {
    desktopNotificationState.documentVisible = document.visibilityState === 'visible';
  });
}

/** Keeps the shell window's focus as the shell reports it; fails when the shell refuses the listener. */
export async function followShellFocus(): Promise<void> {
  await getCurrentWindow().onFocusChanged((focused) => {
    desktopNotificationState.shellFocused = focused;
  });
}

/** Puts the bookkeeping back as a fresh page has it; for tests. */
export function resetWindowStateForTests(): void {
  Object.assign(desktopNotificationState, initialState());
}
