import { useToastStore, type ToastType } from '../stores';

const toastIcons: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

/** The toasts, oldest first; the stylesheet puts the newest at the bottom right. */
export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  if (toasts.length === 0) return null;
  return (
    <div className="toast-stack">
      {toasts.map((item) => (
        <div key={item.id} className={`toast-card is-${item.type}`} role="status" onClick={() => remove(item.id)}>
          <span className="toast-icon">{toastIcons[item.type]}</span>
          <span className="toast-message">{item.message}</span>
        </div>
      ))}
    </div>
  );
}
