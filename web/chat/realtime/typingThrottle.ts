/** A composer sends a typing signal at most this often. */
export const typingSignalIntervalMs = 2_000;

export interface TypingThrottle {
  /** Sends a signal unless one went out less than 2,000 ms ago. */
  notify: () => void;
  /** Forgets the last signal (say, after the message was sent). */
  reset: () => void;
}

/**
 * The composers' throttle for `sendTyping` and `sendConversationTyping`: a flag
 * that a signal sets and a 2,000 ms timer clears. A failed signal is not
 * retried; the next keystroke after the interval sends again.
 */
export function createTypingThrottle(send: () => Promise<void>, intervalMs: number = typingSignalIntervalMs): TypingThrottle {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    notify: () => {
      if (timer !== null) return;
      timer = setTimeout(() => {
        timer = null;
      }, intervalMs);
      void send().catch(() => undefined);
    },
    reset: () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
