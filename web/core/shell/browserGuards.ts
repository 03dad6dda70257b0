// The page is an application, not a web page: no browser context menu outside
// text fields, and no reload, developer-tool or view-source keys.

function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

/** Whether a key press is one of the browser's own commands the page suppresses. */
function isGuardedKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  const key = event.key.toLowerCase();
  const command = event.ctrlKey || event.metaKey;
  if (key === 'f5' || key === 'f12') return true;
  if (command && (key === 'r' || key === 'u')) return true;
  if (event.metaKey && event.altKey && key === 'i') return true;
  if (event.ctrlKey && event.shiftKey && (key === 'i' || key === 'j')) return true;
  return false;
}

function onContextMenu(event: MouseEvent): void {
  if (!isEditableTarget(event.target)) event.preventDefault();
}

function onKeyDown(event: KeyboardEvent): void {
  if (isGuardedKey(event)) event.preventDefault();
}

/** Installs the two window listeners; gives the function that removes them. */
export function installBrowserGuards(): () => void {
  window.addEventListener('contextmenu', onContextMenu);
  window.addEventListener('keydown', onKeyDown);
  return () => {
    window.removeEventListener('contextmenu', onContextMenu);
    window.removeEventListener('keydown', onKeyDown);
  };
}
