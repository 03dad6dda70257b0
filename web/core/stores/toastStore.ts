import { create } from 'zustand';

export type ToastType = 'info' | 'success' | 'error';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

/** How long a toast stays unless it is clicked away. */
export const toastLifetimeMs = 4_000;

export interface ToastState {
  /** Oldest first. */
  toasts: Toast[];
  /** Shows a toast and gives its id; it goes away by itself after `toastLifetimeMs`. */
  add: (message: string, type?: ToastType) => string;
  remove: (id: string) => void;
}

function newToastId(existing: readonly Toast[]): string {
  for (;;) {
    const id = Math.random().toString(36).slice(2, 10) || '0';
    if (!existing.some((toast) => toast.id === id)) return id;
  }
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],

  add: (message, type = 'info') => {
    const id = newToastId(get().toasts);
    set((state) => ({ toasts: [...state.toasts, { id, message, type }] }));
    setTimeout(() => get().remove(id), toastLifetimeMs);
    return id;
  },

  remove: (id) =>
    set((state) => (state.toasts.some((toast) => toast.id === id) ? { toasts: state.toasts.filter((toast) => toast.id !== id) } : state)),
}));

/** The one way every screen reports an outcome to the user. */
export const toast = {
  success: (message: string): string => useToastStore.getState().add(message, 'success'),
  error: (message: string): string => useToastStore.getState().add(message, 'error'),
  info: (message: string): string => useToastStore.getState().add(message, 'info'),
};
