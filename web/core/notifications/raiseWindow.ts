// Bringing the window forward for a notification the user clicked.
import { isDesktopRuntime } from '../bridge/transport';
import { getCurrentWindow } from '../bridge/window';
import { refreshWindowState } from './background';

async function ignoringFailure(step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch {
    // Each step is worth trying on its own.
  }
}

/** Shows and focuses the window (restoring it when minimised) and flashes it in the taskbar. */
export async function bringWindowToFront(): Promise<void> {
  if (!isDesktopRuntime()) {
    window.focus();
    return;
  }
  const appWindow = getCurrentWindow();
  const minimized = await appWindow.isMinimized().catch(() => false);
  if (minimized) await ignoringFailure(() => appWindow.unminimize());
  await ignoringFailure(() => appWindow.show());
  await ignoringFailure(() => appWindow.setFocus());
  await ignoringFailure(() => appWindow.requestUserAttention('Informational'));
  await refreshWindowState();
}
