import { HubConnectionBuilder, HubConnectionState, LogLevel } from '@microsoft/signalr';
import type { HubConnection, IRetryPolicy } from '@microsoft/signalr';
import { apiBaseUrl, hubUrl } from '../../core/config';
import type { Presence } from '../../core/records';
import { bindServices } from '../../core/services';
import {
  currentSessionGeneration,
  defaultMinValiditySeconds,
  fetchWithAuth,
  getAccessToken,
  getValidAccessToken,
  hubRestartMinValiditySeconds,
  refreshSession,
} from '../../core/session';
import { readStoredUserText } from '../../core/session/storage';
import { readPresencePreference, useRealtimeStore, useServerStore } from '../../core/stores';
import type { RealtimeStatus, TypingEntry } from '../../core/stores';
import { registerHubHandlers } from './hubHandlers';
import { refetchCountsAfterReconnect } from './countsAfterReconnect';
import { fetchMissedMessages, forgetCatchUpPoints, rememberCatchUpPoints } from './missedMessages';
import { createSteadyRetry } from './steadyRetry';
import { refetchVoiceOccupancyAfterReconnect } from './voiceAfterReconnect';

/** Latency pings are this far apart, counted from the end of the previous one. */
export const pingIntervalMs = 20_000;
/** A typing entry stays this long after the last typing event of that user in that place. */
export const typingEntryLifetimeMs = 3_000;
/**
 * Waits before the automatic reconnect attempts; after the last one fails the
 * connection closes and the steady retry takes over.
 */
export const reconnectDelaysMs: readonly number[] = [0, 1_000, 3_000, 5_000, 10_000];

/** The part of a SignalR connection this module uses. */
export type HubConnectionLike = Pick<
  HubConnection,
  'state' | 'start' | 'stop' | 'invoke' | 'on' | 'onclose' | 'onreconnecting' | 'onreconnected'
>;

export type HubConnectionFactory = (
  url: string,
  accessTokenFactory: () => Promise<string>,
  onReconnectRefused?: () => void,
) => HubConnectionLike;

/**
 * The reconnect delays, except that a reconnect the service refuses as
 * unauthorized (a token this page still thinks valid: clock skew, revocation)
 * stops retrying with the same token at once and says so.
 */
export function reconnectPolicy(onRefused: () => void = () => {}): IRetryPolicy {
  return {
    nextRetryDelayInMilliseconds: ({ previousRetryCount, retryReason }) => {
      // The first reason is the lost transport; later ones are failed attempts.
      if (previousRetryCount > 0 && isUnauthorizedError(retryReason)) {
        onRefused();
        return null;
      }
      return reconnectDelaysMs[previousRetryCount] ?? null;
    },
  };
}

/** The hub connection as the SignalR client builds it: JSON protocol, default transports and keep-alive. */
export function buildHubConnection(
  url: string,
  accessTokenFactory: () => Promise<string>,
  onReconnectRefused?: () => void,
): HubConnection {
  return new HubConnectionBuilder()
    .withUrl(url, { accessTokenFactory })
    .withAutomaticReconnect(reconnectPolicy(onReconnectRefused))
    .configureLogging(LogLevel.Warning)
    .build();
}

let connectionFactory: HubConnectionFactory = buildHubConnection;

/** Replaces how connections are built (tests); null puts the SignalR client back. */
export function setHubConnectionFactory(factory: HubConnectionFactory | null): void {
  connectionFactory = factory ?? buildHubConnection;
}

// ---------------------------------------------------------------------------
// State

interface RealtimeState {
  connection: HubConnectionLike | null;
  startPromise: Promise<void> | null;
  pingTimeout: ReturnType<typeof setTimeout> | null;
  typingTimers: Map<string, ReturnType<typeof setTimeout>>;
  desiredServerIds: Set<string>;
  joinedServerIds: Set<string>;
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
}

const realtimeState: RealtimeState = {
  connection: null,
  startPromise: null,
  pingTimeout: null,
  typingTimers: new Map(),
  desiredServerIds: new Set(),
  joinedServerIds: new Set(),
  desiredChannelId: null,
  joinedChannelId: null,
  desiredConversationId: null,
  joinedConversationId: null,
};

// Every teardown starts a new generation. A start that began in an older one
// has been superseded by a stop or a restart: it writes no status and leaves
// no connection behind.
let generation = 0;

const setStatus = (status: RealtimeStatus) => useRealtimeStore.getState().setStatus(status);
const setLatency = (latencyMs: number | null) => useRealtimeStore.getState().setLatency(latencyMs);
const isConnected = (connection: HubConnectionLike | null): connection is HubConnectionLike =>
  connection !== null && connection.state === HubConnectionState.Connected;
const isDown = (connection: HubConnectionLike | null) => connection === null || connection.state === HubConnectionState.Disconnected;

function clearJoinedGroups(): void {
  realtimeState.joinedServerIds.clear();
  realtimeState.joinedChannelId = null;
  realtimeState.joinedConversationId = null;
}

function clearDesiredGroups(): void {
  realtimeState.desiredServerIds.clear();
  realtimeState.desiredChannelId = null;
  realtimeState.desiredConversationId = null;
}

// ---------------------------------------------------------------------------
// Session helpers

/**
 * True when the hub's refusal is about the token. The SignalR client words a
 * 401 so when the answer has no body; with one (the service's error record) it
 * passes the body on instead, and only the error code tells.
 */
export function isUnauthorizedError(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  const { message } = error;
  return message.includes('Unauthorized') || message.includes("Status code '401'") || message.includes('"code":"auth.authentication_required"');
}

export function hasSession(): boolean {
  return getAccessToken() !== null;
}

/** The id of the stored user record; null when it is missing, unreadable or has none. */
export function getStoredUserId(): string | null {
  const text = readStoredUserText();
  if (!text) return null;
  try {
    const user: unknown = JSON.parse(text);
    const id = typeof user === 'object' && user !== null ? (user as { id?: unknown }).id : undefined;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}

/** The user's own status in every server's member list and directory. */
export function setOwnMemberStatus(status: Presence): void {
  const userId = getStoredUserId();
  if (userId) useServerStore.getState().updateMemberStatus(userId, status);
}

/**
 * Tells the service the stored presence choice, then shows it in the member
 * lists. Failures are ignored. A renewal it causes does not restart the hub:
 * the hub has just connected with a fresh token, and a service that kept
 * refusing this request would otherwise restart the hub over and over.
 */
export async function publishPresencePreference(stillWanted: () => boolean = () => true): Promise<void> {
  const preference = readPresencePreference();
  try {
    await fetchWithAuth(
      `${apiBaseUrl}/users/me`,
      { method: 'PATCH', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ status: preference }) },
      { restartRealtimeOnRefresh: false },
    );
  } catch {
    // presence is best effort; the next connect publishes it again
  }
  if (stillWanted()) setOwnMemberStatus(preference);
}

// ---------------------------------------------------------------------------
// Reconcile passes

function groupsInSync(): boolean {
  const s = realtimeState;
  if (s.joinedChannelId !== s.desiredChannelId || s.joinedConversationId !== s.desiredConversationId) return false;
  if (s.joinedServerIds.size !== s.desiredServerIds.size) return false;
  for (const id of s.desiredServerIds) if (!s.joinedServerIds.has(id)) return false;
  return true;
}

// Enough for any sequence of changes made while a pass runs; more rounds are left to the next pass.
const maxRoundsPerPass = 8;

class PassAbandoned extends Error {}

/**
 * One pass: leave what is no longer wanted, then join what is, one awaited
 * invocation at a time. A joined field records the id that was actually
 * invoked. Wishes that change while the pass runs are picked up by another
 * round, so a channel left during its own join does not stay joined. A group
 * the hub refuses does not keep the others from being joined: the pass goes on
 * and rejects with the first refusal at its end, and the next pass tries the
 * refused group again.
 */
async function runPass(): Promise<void> {
  const s = realtimeState;
  const connection = s.connection;
  if (!isConnected(connection)) return;
  // A pass on a connection that was torn down or lost meanwhile writes nothing.
  const current = () => s.connection === connection && connection.state === HubConnectionState.Connected;
  let failure: { error: unknown } | null = null;

  /** True when the hub did it; a refusal is kept for the end of the pass. */
  const step = async (method: string, id: string): Promise<boolean> => {
    try {
      await connection.invoke(method, id);
    } catch (error) {
      if (!current()) throw new PassAbandoned();
      failure ??= { error };
      return false;
    }
    if (!current()) throw new PassAbandoned();
    return true;
  };

  try {
    for (let round = 0; round < maxRoundsPerPass && !groupsInSync(); round += 1) {
      const joinedChannel = s.joinedChannelId;
      if (joinedChannel !== null && joinedChannel !== s.desiredChannelId && (await step('LeaveChannel', joinedChannel))) {
        s.joinedChannelId = null;
      }
      const joinedConversation = s.joinedConversationId;
      if (
        joinedConversation !== null &&
        joinedConversation !== s.desiredConversationId &&
        (await step('LeaveConversation', joinedConversation))
      ) {
        s.joinedConversationId = null;
      }
      for (const serverId of [...s.joinedServerIds]) {
        if (s.desiredServerIds.has(serverId)) continue;
        if (await step('LeaveServer', serverId)) s.joinedServerIds.delete(serverId);
      }
      for (const serverId of [...s.desiredServerIds]) {
        if (s.joinedServerIds.has(serverId) || !s.desiredServerIds.has(serverId)) continue;
        if (await step('JoinServer', serverId)) s.joinedServerIds.add(serverId);
      }
      // A channel is joined only once no other is: at most one channel group at a time.
      const channel = s.desiredChannelId;
      if (channel !== null && s.joinedChannelId === null && (await step('JoinChannel', channel))) s.joinedChannelId = channel;
      const conversation = s.desiredConversationId;
      if (conversation !== null && s.joinedConversationId === null && (await step('JoinConversation', conversation))) {
        s.joinedConversationId = conversation;
      }
      // What was refused is tried again by the next pass, not by more rounds of this one.
      if (failure) break;
    }
  } catch (error) {
    if (error instanceof PassAbandoned) return;
    throw error;
  }
  if (failure) throw (failure as { error: unknown }).error;
}

let passInFlight: Promise<void> | null = null;
let passQueued: Promise<void> | null = null;

/**
 * Runs a pass, one at a time: a request made while a pass runs is served by
 * one further pass after it, which every such request shares.
 */
function reconcileGroups(): Promise<void> {
  if (!passInFlight) {
    const pass: Promise<void> = runPass().finally(() => {
      if (passInFlight === pass) passInFlight = null;
    });
    passInFlight = pass;
    return pass;
  }
  if (!passQueued) {
    passQueued = passInFlight
      .catch(() => undefined)
      .then(() => {
        passQueued = null;
        return reconcileGroups();
      });
  }
  return passQueued;
}

/** After a wish changed: with a session, start the hub when it is down, else apply the wish now. */
async function applyWishes(): Promise<void> {
  if (!hasSession()) return;
  if (isDown(realtimeState.connection)) {
    // The pass after the connect joins the wanted groups.
    void startSignalR().catch(() => undefined);
    return;
  }
  await reconcileGroups();
}

// ---------------------------------------------------------------------------
// Latency

let pingLoop = 0;

function stopPingLoop(): void {
  pingLoop += 1;
  if (realtimeState.pingTimeout !== null) clearTimeout(realtimeState.pingTimeout);
  realtimeState.pingTimeout = null;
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
  realtimeState.pingTimeout = setTimeout(() => {
    realtimeState.pingTimeout = null;
    void measurePing().then(() => {
      // A loop stopped while its ping was out stays stopped.
      if (loop === pingLoop) schedulePing();
    });
  }, pingIntervalMs);
}

async function startPingLoop(): Promise<void> {
  stopPingLoop();
  const loop = pingLoop;
  await measurePing();
  if (loop === pingLoop) schedulePing();
}

// ---------------------------------------------------------------------------
// Connection lifecycle

/**
 * Forgets the connection (before awaiting its stop, so timers and passes that
 * run meanwhile find none) and the joined groups; also the wanted groups
 * unless `keepDesired`. Its synchronous part starts a new generation.
 */
function teardownConnection(options: { keepDesired?: boolean } = {}): Promise<void> {
  // A restart loses the groups for a moment too; what arrives meanwhile is caught up.
  if (options.keepDesired) noteConnectionLost();
  generation += 1;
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

// Set once this session's hub has connected: later connects are reconnects,
// after which the counts the hub would have kept right are fetched again.
let connectedBefore = false;

function noteConnectionLost(): void {
  rememberCatchUpPoints({ channelId: realtimeState.desiredChannelId, conversationId: realtimeState.desiredConversationId });
}

/**
 * The open channel and conversation fetch what arrived while the connection
 * was not in their groups; after a reconnect the unread and notification
 * counts and who is in the voice channels are fetched again as well.
 */
function catchUpJoinedPlaces(): void {
  const { joinedChannelId, joinedConversationId } = realtimeState;
  void fetchMissedMessages({ channelId: joinedChannelId, conversationId: joinedConversationId }).catch(() => undefined);
  if (connectedBefore) {
    void refetchCountsAfterReconnect([...realtimeState.joinedServerIds], joinedChannelId);
    void refetchVoiceOccupancyAfterReconnect([...realtimeState.joinedServerIds]);
  }
  connectedBefore = true;
}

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
  const ownGeneration = generation;
  const session = currentSessionGeneration();
  const renewed = await refreshSession().catch(() => null);
  if (ownGeneration !== generation || session !== currentSessionGeneration()) return;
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
  const ownGeneration = generation;
  await stopped;
  if (ownGeneration !== generation) return;

  const connection = connectionFactory(
    hubUrl,
    async () => (await getValidAccessToken({ minValiditySeconds: defaultMinValiditySeconds })) ?? '',
    () => refusedConnections.add(connection),
  );
  realtimeState.connection = connection;
  const current = () => ownGeneration === generation && realtimeState.connection === connection;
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
  const entryGeneration = generation;
  const token = await getValidAccessToken({ minValiditySeconds: defaultMinValiditySeconds });
  // A stop or restart that came while the token was fetched supersedes this call;
  // so does a start begun meanwhile by another caller, whose outcome this one awaits.
  if (entryGeneration !== generation) return realtimeState.startPromise ?? undefined;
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
  connectedBefore = false;
  const stopped = teardownConnection();
  const ownGeneration = generation;
  await stopped;
  // A start begun while the old connection stopped owns the status now.
  if (ownGeneration !== generation) return;
  setStatus('disconnected');
  setLatency(null);
  setOwnMemberStatus('offline');
}

/** Reconnects with a token valid for at least 30 more seconds, keeping the wanted groups; without one, stops. */
export async function restartSignalR(): Promise<void> {
  const entryGeneration = generation;
  const token = await getValidAccessToken({ minValiditySeconds: hubRestartMinValiditySeconds });
  if (entryGeneration !== generation) return;
  if (!token) {
    await stopSignalR();
    return;
  }
  const stopped = teardownConnection({ keepDesired: true });
  const ownGeneration = generation;
  await stopped;
  if (ownGeneration !== generation) return;
  await startSignalR();
}

// ---------------------------------------------------------------------------
// Groups

export interface GroupWishOptions {
  /**
   * The session (`currentSessionGeneration`) in which the work asking for the
   * group began. A wish from a session that has ended since is dropped: it
   * must not become the next user's group.
   */
  session?: number;
}

export async function joinServer(serverId: string, options: GroupWishOptions = {}): Promise<void> {
  if (options.session !== undefined && options.session !== currentSessionGeneration()) return;
  realtimeState.desiredServerIds.add(serverId);
  await applyWishes();
}

export async function leaveServer(serverId: string): Promise<void> {
  realtimeState.desiredServerIds.delete(serverId);
  if (isDown(realtimeState.connection)) {
    realtimeState.joinedServerIds.delete(serverId);
    return;
  }
  await reconcileGroups();
}

export async function joinChannel(channelId: string): Promise<void> {
  realtimeState.desiredChannelId = channelId;
  await applyWishes();
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (realtimeState.desiredChannelId === channelId) realtimeState.desiredChannelId = null;
  forgetCatchUpPoints({ channelId, conversationId: null });
  if (realtimeState.joinedChannelId === channelId) await reconcileGroups();
}

export async function joinConversation(conversationId: string): Promise<void> {
  realtimeState.desiredConversationId = conversationId;
  await applyWishes();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (realtimeState.desiredConversationId === conversationId) realtimeState.desiredConversationId = null;
  forgetCatchUpPoints({ channelId: null, conversationId });
  if (realtimeState.joinedConversationId === conversationId) await reconcileGroups();
}

// ---------------------------------------------------------------------------
// Typing

/** Shows an incoming typing entry until 3,000 ms after the last typing event of that user in that place. */
export function trackTyping(placeId: string, entry: TypingEntry): void {
  useRealtimeStore.getState().setTyping(placeId, entry);
  const key = `${placeId}:${entry.userId}`;
  const previous = realtimeState.typingTimers.get(key);
  if (previous !== undefined) clearTimeout(previous);
  realtimeState.typingTimers.set(
    key,
    setTimeout(() => {
      realtimeState.typingTimers.delete(key);
      useRealtimeStore.getState().clearTyping(placeId, entry.userId);
    }, typingEntryLifetimeMs),
  );
}

/** Tells the channel the user is typing; nothing while not connected. Callers throttle. */
export async function sendTyping(channelId: string): Promise<void> {
  const connection = realtimeState.connection;
  if (!isConnected(connection)) return;
  await connection.invoke('StartTyping', channelId);
}

export async function sendConversationTyping(conversationId: string): Promise<void> {
  const connection = realtimeState.connection;
  if (!isConnected(connection)) return;
  await connection.invoke('StartConversationTyping', conversationId);
}

// The session stops the hub at log-out and restarts it after a renewal that asks for it.
bindServices({ stopSignalR, restartSignalR });
