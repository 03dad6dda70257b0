import { useToastStore, type ToastType } from '../stores';

const toastIcons: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

/**
 * The toasts, oldest first; the stylesheet puts the newest at the bottom
 * right. The stack is on the page from the start, empty or not: a screen
 * reader reads what is added to a live region it already knew, and misses a
 * region that appears with its first toast.
 */
export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  return (
    <div className="toast-stack" aria-live="polite" aria-relevant="additions text">
      {toasts.map((item) => (
        <div key={item.id} className={`toast-card is-${item.type}`} onClick={() => remove(item.id)}>
          <span className="toast-icon">{toastIcons[item.type]}</span>
          <span className="toast-message">{item.message}</span>
        </div>
      ))}
    </div>
  );
}
