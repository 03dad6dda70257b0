// Polling for a condition the tests cannot await directly (the service's hub
// connections, a file on disk, a window of another program).

export interface EventuallyOptions {
  timeoutMs?: number;
  intervalMs?: number;
}

/** Probes until the answer is truthy and gives it; throws, naming `what`, after the timeout. */
export async function eventually<T>(probe: () => T | Promise<T>, what: string, options: EventuallyOptions = {}): Promise<T> {
  const { timeoutMs = 15_000, intervalMs = 100 } = options;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}
