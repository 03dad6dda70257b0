// Once the SignalR client's own reconnect delays have run out, the hub is
// tried again at a steady pace, and at once when the page is shown again or
// the network returns: a service that comes back is found without a click.

/** The pace of the attempts after the reconnect delays. */
const steadyRetryIntervalMs = 30_000;

interface SteadyRetry {
  /** Schedules the next attempt; an attempt already scheduled stays as it is. */
  arm: () => void;
  /** Cancels the scheduled attempt and its triggers. */
  disarm: () => void;
}

export function createSteadyRetry(attempt: () => void, intervalMs: number = steadyRetryIntervalMs): SteadyRetry {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const hasWindow = typeof window !== 'undefined' && typeof document !== 'undefined';

  const fire = () => {
    disarm();
    attempt();
  };
  const onVisibility = () => {
    if (document.visibilityState === 'visible') fire();
  };

  function disarm(): void {
    if (timer === null) return;
    clearTimeout(timer);
    timer = null;
    if (hasWindow) {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('online', fire);
    }
  }

  function arm(): void {
    if (timer !== null) return;
    timer = setTimeout(fire, intervalMs);
    if (hasWindow) {
      document.addEventListener('visibilitychange', onVisibility);
      window.addEventListener('online', fire);
    }
  }

  return { arm, disarm };
}
