import { useEffect, useRef } from 'react';
import { useToastStore, type ToastType } from '../stores';
import { announce } from '../ui/announcer';

const toastIcons: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

/**
 * The toasts, oldest first; the stylesheet puts the newest at the bottom
 * right. Each is read once through the page's live regions, which are there
 * from the start: an error assertively, the others politely. The icon is
 * drawn only; the text says it all.
 */
export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  const read = useRef(new Set<string>());
  useEffect(() => {
    const shown = new Set(toasts.map((item) => item.id));
    for (const id of read.current) if (!shown.has(id)) read.current.delete(id);
    for (const item of toasts) {
      if (read.current.has(item.id)) continue;
      read.current.add(item.id);
      announce(item.message, item.type === 'error' ? 'assertive' : 'polite');
    }
  }, [toasts]);
  return (
    <div className="toast-stack">
      {toasts.map((item) => (
        <div key={item.id} className={`toast-card is-${item.type}`} onClick={() => remove(item.id)}>
          <span className="toast-icon" aria-hidden="true">
            {toastIcons[item.type]}
          </span>
          <span className="toast-message">{item.message}</span>
        </div>
      ))}
    </div>
  );
}
