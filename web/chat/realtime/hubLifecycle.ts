import { HubConnectionState } from '@microsoft/signalr';
import { hubUrl } from '../../core/config';
import {
  currentSessionGeneration,
  defaultMinValiditySeconds,
  getValidAccessToken,
  hubRestartMinValiditySeconds,
  refreshSession,
} from '../../core/session';
import { readPresencePreference } from '../../core/stores';
import { catchUpJoinedPlaces, forgetEarlierConnects, noteConnectionLost } from './hubCatchUp';
import { reconcileGroups } from './hubGroupPasses';
import { registerHubHandlers } from './hubHandlers';
import { startPingLoop, stopPingLoop } from './hubLatency';
import { publishPresencePreference, setOwnMemberStatus } from './hubPresence';
import { isUnauthorizedError } from './hubRetries';
import {
  clearDesiredGroups,
  clearJoinedGroups,
  hasSession,
  hubGeneration,
  isConnected,
  isDown,
  realtimeState,
  setLatency,
  setStatus,
  startNewHubGeneration,
} from './hubState';
import { createHubConnection } from './hubTransport';
import type { HubConnectionLike } from './hubTransport';
import { forgetCatchUpPoints } from './missedMessages';
import { createSteadyRetry } from './steadyRetry';

/**
 * Forgets the connection (before awaiting its stop, so timers and passes that
 * run meanwhile find none) and the joined groups; also the wanted groups
 * unless `keepDesired`. Its synchronous part starts a new generation.
 */
function teardownConnection(options: { keepDesired?: boolean } = {}): Promise<void> {
  // A restart loses the groups for a moment too; what arrives meanwhile is caught up.
  if (options.keepDesired) noteConnectionLost();
  startNewHubGeneration();
  realtimeState.startPromise = null;
  clearJoinedGroups();
  stopPingLoop();
  setLatency(null);
  if (!options.keepDesired) clearDesiredGroups();
  const connection = realtimeState.connection;
  realtimeState.connection = null;
  if (!connection || connection.state === HubConnectionState.Disconnected) return Promise.resolve();
  return connection.stop().catch(() => undefined);
}

class Superseded extends Error {}

// Tries the hub again while it is down and nothing else is trying.
const steadyRetry = createSteadyRetry(() => {
  if (!hasSession() || !isDown(realtimeState.connection) || realtimeState.startPromise) return;
  void startConnection({}).catch(() => undefined);
});

// Connections whose reconnect the service refused as unauthorized.
const refusedConnections = new WeakSet<HubConnectionLike>();

function watchConnection(connection: HubConnectionLike): void {
  // Callbacks of a connection that is no longer the current one change nothing.
  const current = () => realtimeState.connection === connection;
  connection.onreconnecting(() => {
    if (!current()) return;
    noteConnectionLost();
    stopPingLoop();
    setStatus('connecting');
    setLatency(null);
    setOwnMemberStatus(readPresencePreference());
  });
  connection.onreconnected(() => {
    if (!current()) return;
    // The new server-side connection is in no group.
    clearJoinedGroups();
    setStatus('connected');
    void (async () => {
      try {
        await publishPresencePreference(current);
        if (!current()) return;
        try {
          await reconcileGroups();
        } finally {
          // Whatever was joined again catches up, even when another group was refused.
          if (current()) catchUpJoinedPlaces();
        }
        if (!current()) return;
        void startPingLoop();
      } catch {
        if (!current()) return;
        setStatus('error');
        setLatency(null);
      }
    })();
  });
  connection.onclose(() => {
    if (!current()) return;
    noteConnectionLost();
    clearJoinedGroups();
    stopPingLoop();
    setLatency(null);
    setOwnMemberStatus('offline');
    if (refusedConnections.has(connection)) {
      // As a first start does: renew the session once and connect again, groups kept.
      void renewAndRestart();
      return;
    }
    setStatus('disconnected');
    steadyRetry.arm();
  });
}

async function renewAndRestart(): Promise<void> {
  const ownGeneration = hubGeneration();
  const session = currentSessionGeneration();
  const renewed = await refreshSession().catch(() => null);
  if (ownGeneration !== hubGeneration() || session !== currentSessionGeneration()) return;
  if (!renewed) {
    setStatus('disconnected');
    steadyRetry.arm();
    return;
  }
  await startConnection({ renewed: true });
}

async function connectOnce(connection: HubConnectionLike, current: () => boolean): Promise<void> {
  await connection.start();
  if (!current()) {
    // Superseded while connecting: this connection must not stay open unknown to the state.
    await connection.stop().catch(() => undefined);
    throw new Superseded();
  }
  setStatus('connected');
  steadyRetry.disarm();
  void startPingLoop();
  await publishPresencePreference(current);
  if (!current()) throw new Superseded();
  try {
    await reconcileGroups();
  } finally {
    // Places opened before the connection (or during a restart) fetch what they missed.
    if (current()) catchUpJoinedPlaces();
  }
}

interface StartOptions {
  /** The session was just renewed for this start: an unauthorized answer ends it without another renewal. */
  renewed?: boolean;
}

async function runStart(options: StartOptions): Promise<void> {
  const stopped = teardownConnection({ keepDesired: true });
  const ownGeneration = hubGeneration();
  await stopped;
  if (ownGeneration !== hubGeneration()) return;

  const connection = createHubConnection(
    hubUrl,
    async () => (await getValidAccessToken({ minValiditySeconds: defaultMinValiditySeconds })) ?? '',
    () => refusedConnections.add(connection),
  );
  realtimeState.connection = connection;
  const current = () => ownGeneration === hubGeneration() && realtimeState.connection === connection;
  watchConnection(connection);
  registerHubHandlers(connection);
  setStatus('connecting');

  try {
    await connectOnce(connection, current);
  } catch (error) {
    if (!current()) return;
    if (isUnauthorizedError(error)) {
      const renewed = options.renewed ? null : await refreshSession();
      if (!current()) return;
      if (renewed) {
        try {
          await connectOnce(connection, current);
          return;
        } catch (second) {
          if (!current()) return;
          if (!isUnauthorizedError(second)) {
            setStatus('error');
            setLatency(null);
            steadyRetry.arm();
            return;
          }
        }
      }
      setStatus('disconnected');
    } else {
      setStatus('error');
      steadyRetry.arm();
    }
    setLatency(null);
  }
}

/** Starts the connection, or reuses it; concurrent calls share one start. */
export function startSignalR(): Promise<void> {
  return startConnection({});
}

async function startConnection(options: StartOptions): Promise<void> {
  const entryGeneration = hubGeneration();
  const token = await getValidAccessToken({ minValiditySeconds: defaultMinValiditySeconds });
  // A stop or restart that came while the token was fetched supersedes this call;
  // so does a start begun meanwhile by another caller, whose outcome this one awaits.
  if (entryGeneration !== hubGeneration()) return realtimeState.startPromise ?? undefined;
  if (!token) {
    setStatus('disconnected');
    setLatency(null);
    return;
  }
  if (isConnected(realtimeState.connection)) {
    await reconcileGroups();
    return;
  }
  if (realtimeState.startPromise) return realtimeState.startPromise;
  const start = runStart(options);
  realtimeState.startPromise = start;
  try {
    await start;
  } finally {
    if (realtimeState.startPromise === start) realtimeState.startPromise = null;
  }
}

/** Tears the connection down and forgets every wanted group. */
export async function stopSignalR(): Promise<void> {
  steadyRetry.disarm();
  forgetCatchUpPoints();
  forgetEarlierConnects();
  const stopped = teardownConnection();
  const ownGeneration = hubGeneration();
  await stopped;
  // A start begun while the old connection stopped owns the status now.
  if (ownGeneration !== hubGeneration()) return;
  setStatus('disconnected');
  setLatency(null);
  setOwnMemberStatus('offline');
}

/** Reconnects with a token valid for at least 30 more seconds, keeping the wanted groups; without one, stops. */
export async function restartSignalR(): Promise<void> {
  const entryGeneration = hubGeneration();
  const token = await getValidAccessToken({ minValiditySeconds: hubRestartMinValiditySeconds });
  if (entryGeneration !== hubGeneration()) return;
  if (!token) {
    await stopSignalR();
    return;
  }
  const stopped = teardownConnection({ keepDesired: true });
  const ownGeneration = hubGeneration();
  await stopped;
  if (ownGeneration !== hubGeneration()) return;
  await startSignalR();
}

