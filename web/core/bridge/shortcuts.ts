// System-wide shortcuts (push-to-talk).
import { BridgeChannel, invoke } from './transport';

export interface GlobalShortcutMessage {
  /** The accelerator as registered. */
  shortcut: string;
  state: 'Pressed' | 'Released';
}

function asList(accelerators: string | readonly string[]): string[] {
  return typeof accelerators === 'string' ? [accelerators] : [...accelerators];
}

/** Registers the shortcuts; the handler gets one message per press and per release. */
export async function registerGlobalShortcut(
  accelerators: string | readonly string[],
  handler: (message: GlobalShortcutMessage) => void,
): Promise<void> {
  const channel = new BridgeChannel<GlobalShortcutMessage>(handler);
  try {
    await invoke('plugin:global-shortcut|register', { shortcuts: asList(accelerators), handler: channel });
  } catch (error) {
    channel.close();
    throw error;
  }
}

export async function unregisterGlobalShortcut(accelerators: string | readonly string[]): Promise<void> {
  await invoke('plugin:global-shortcut|unregister', { shortcuts: asList(accelerators) });
}

export async function isGlobalShortcutRegistered(accelerator: string): Promise<boolean> {
  return (await invoke<unknown>('plugin:global-shortcut|is_registered', { shortcut: accelerator })) === true;
}
