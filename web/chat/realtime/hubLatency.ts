import { isConnected, realtimeState, setLatency } from './hubState';

/** Latency pings are this far apart, counted from the end of the previous one. */
export const pingIntervalMs = 20_000;

let pingTimeout: ReturnType<typeof setTimeout> | null = null;
let pingLoop = 0;

export function stopPingLoop(): void {
  pingLoop += 1;
  if (pingTimeout !== null) clearTimeout(pingTimeout);
  pingTimeout = null;
}

async function measurePing(): Promise<void> {
  const connection = realtimeState.connection;
  if (!isConnected(connection)) {
    setLatency(null);
    return;
  }
  const started = performance.now();
  try {
    await connection.invoke('Ping');
    if (realtimeState.connection === connection) setLatency(Math.max(0, Math.round(performance.now() - started)));
  } catch {
    if (realtimeState.connection === connection) setLatency(null);
  }
}

function schedulePing(): void {
  stopPingLoop();
  const loop = pingLoop;
  pingTimeout = setTimeout(() => {
    pingTimeout = null;
    void measurePing().then(() => {
      // A loop stopped while its ping was out stays stopped.
      if (loop === pingLoop) schedulePing();
    });
  }, pingIntervalMs);
}

export async function startPingLoop(): Promise<void> {
  stopPingLoop();
  const loop = pingLoop;
  await measurePing();
  if (loop === pingLoop) schedulePing();
}
