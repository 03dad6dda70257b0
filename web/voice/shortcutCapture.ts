// Push-to-talk shortcuts as accelerator texts ("Alt+Shift+V"): made from a
// captured key press, and shown to the user.
import { translate } from '../core/i18n';

const shortcutModifierKeys: readonly string[] = ['Control', 'Shift', 'Alt', 'Meta'];

/** Exactly one of the two is set. */
export interface ShortcutCapture {
  shortcut: string | null;
  error: string | null;
}

export interface CapturedKey {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const namedKeys: Readonly<Record<string, string>> = {
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Escape: 'Escape',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
};

/** The accelerator's name of a key as the browser reports it; null when it cannot be one. */
export function toAcceleratorKey(key: string): string | null {
  if (key === ' ') return 'Space';
  const trimmed = key.trim();
  if (!trimmed) return null;
  if (/^[a-z]$/i.test(trimmed)) return trimmed.toUpperCase();
  if (/^[0-9]$/.test(trimmed)) return trimmed;
  if (/^f[0-9]{1,2}$/i.test(trimmed)) return trimmed.toUpperCase();
  return Object.hasOwn(namedKeys, trimmed) ? namedKeys[trimmed]! : null;
}

/** Keys a global grab would take from every other application if held alone. */
const isTypingKey = (acceleratorKey: string) => acceleratorKey === 'Space' || /^[A-Z0-9]$/.test(acceleratorKey);

export function captureShortcut(event: CapturedKey): ShortcutCapture {
  const anyModifier = event.metaKey || event.ctrlKey || event.altKey || event.shiftKey;
  const refuse = (error: string): ShortcutCapture => ({ shortcut: null, error });
  if (!anyModifier && event.key === 'Escape') return refuse(translate('pushToTalk.captureCancelled'));
  if (shortcutModifierKeys.includes(event.key)) return refuse(translate('pushToTalk.primaryKeyRequired'));
  const parts: string[] = [];
  if (event.metaKey || event.ctrlKey) parts.push('CommandOrControl');
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  const key = toAcceleratorKey(event.key);
  if (!key) return refuse(translate('pushToTalk.unsupportedKey'));
  if (!anyModifier && isTypingKey(key)) return refuse(translate('pushToTalk.modifierRequired'));
  return { shortcut: [...parts, key].join('+'), error: null };
}

function isMac(): boolean {
  return typeof navigator !== 'undefined' && navigator.platform.toLowerCase().includes('mac');
}

export function formatShortcutLabel(shortcut: string | null | undefined): string {
  if (!shortcut) return translate('pushToTalk.unassigned');
  const mac = isMac();
  return shortcut
    .replaceAll('CommandOrControl', mac ? 'Cmd' : 'Ctrl')
    .replaceAll('Alt', mac ? 'Option' : 'Alt')
    .replaceAll('+', ' + ');
}
