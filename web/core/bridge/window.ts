// The page's own window, through the shell's window commands. The title bar
// and desktop notifications use it.
import { currentWindowLabel, invoke, isDesktopRuntime, listenToCurrentWindow, type Remover } from './transport';

export const windowFocusEvent = 'window://focus';
export const windowBlurEvent = 'window://blur';
export const windowResizedEvent = 'window://resized';

export type UserAttentionType = 'Informational' | 'Critical';

export interface WindowSize {
  width: number;
  height: number;
}

export interface AppWindow {
  readonly label: string;
  isFocused(): Promise<boolean>;
  isVisible(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
  show(): Promise<void>;
  unminimize(): Promise<void>;
  setFocus(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  startDragging(): Promise<void>;
  /** The shell hides the main window instead of closing it. */
  close(): Promise<void>;
  requestUserAttention(type: UserAttentionType): Promise<void>;
  /** Calls the handler with true when the window gains the focus and false when it loses it. */
  onFocusChanged(handler: (focused: boolean) => void): Promise<Remover>;
  onResized(handler: (size: WindowSize) => void): Promise<Remover>;
}

function windowHandle(label: string): AppWindow {
  const query = async (command: string) => (await invoke<unknown>(`plugin:window|${command}`, { label })) === true;
  const act = async (command: string) => {
    await invoke(`plugin:window|${command}`, { label });
  };
  return {
    label,
    isFocused: () => query('is_focused'),
    isVisible: () => query('is_visible'),
    isMinimized: () => query('is_minimized'),
    isMaximized: () => query('is_maximized'),
    show: () => act('show'),
    unminimize: () => act('unminimize'),
    setFocus: () => act('set_focus'),
    minimize: () => act('minimize'),
    toggleMaximize: () => act('toggle_maximize'),
    startDragging: () => act('start_dragging'),
    close: () => act('close'),
    requestUserAttention: async (type) => {
      await invoke('plugin:window|request_user_attention', { label, value: { type } });
    },
    onFocusChanged: async (handler) => {
      const removeFocus = await listenToCurrentWindow(windowFocusEvent, () => handler(true));
      try {
        const removeBlur = await listenToCurrentWindow(windowBlurEvent, () => handler(false));
        return () => {
          removeFocus();
          removeBlur();
        };
      } catch (error) {
        removeFocus();
        throw error;
      }
    },
    onResized: (handler) =>
      listenToCurrentWindow<WindowSize>(windowResizedEvent, (event) => handler(event.payload)),
  };
}

/** The page's own window; its commands fail outside the shell. */
export function getCurrentWindow(): AppWindow {
  return windowHandle(currentWindowLabel());
}

/** Calls the action with the page's own window inside the shell; does nothing elsewhere. */
export function withCurrentWindow<T>(action: (window: AppWindow) => T): T | undefined {
  if (!isDesktopRuntime()) return undefined;
  return action(getCurrentWindow());
}
