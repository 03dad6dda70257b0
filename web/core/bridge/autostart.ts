// Start at sign-in (the shell starts the program hidden then).
import { invoke, isDesktopRuntime } from './transport';

export const autostartDesktopOnlyMessage = 'Autostart is only available in the desktop runtime.';

export async function isAutostartEnabled(): Promise<boolean> {
  if (!isDesktopRuntime()) return false;
  return (await invoke<boolean>('plugin:autostart|is_enabled')) === true;
}

export async function setAutostartEnabled(enabled: boolean): Promise<void> {
  if (!isDesktopRuntime()) throw new Error(autostartDesktopOnlyMessage);
  await invoke(enabled ? 'plugin:autostart|enable' : 'plugin:autostart|disable');
}
