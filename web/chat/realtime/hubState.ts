import { HubConnectionState } from '@microsoft/signalr';
import { getAccessToken } from '../../core/session';
import { useRealtimeStore } from '../../core/stores';
import type { RealtimeStatus } from '../../core/stores';
import type { HubConnectionLike } from './hubTransport';

interface RealtimeState {
  connection: HubConnectionLike | null;
  startPromise: Promise<void> | null;
  desiredServerIds: Set<string>;
  joinedServerIds: Set<string>;
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
}

/** The page's one hub connection and the groups it is in and should be in. */
export const realtimeState: RealtimeState = {
  connection: null,
  startPromise: null,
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

export const hubGeneration = (): number => generation;

export function startNewHubGeneration(): void {
  generation += 1;
}

export const setStatus = (status: RealtimeStatus) => useRealtimeStore.getState().setStatus(status);
export const setLatency = (latencyMs: number | null) => useRealtimeStore.getState().setLatency(latencyMs);
export const isConnected = (connection: HubConnectionLike | null): connection is HubConnectionLike =>
  connection !== null && connection.state === HubConnectionState.Connected;
export const isDown = (connection: HubConnectionLike | null) =>
  connection === null || connection.state === HubConnectionState.Disconnected;

export function clearJoinedGroups(): void {
  realtimeState.joinedServerIds.clear();
  realtimeState.joinedChannelId = null;
  realtimeState.joinedConversationId = null;
}

export function clearDesiredGroups(): void {
  realtimeState.desiredServerIds.clear();
  realtimeState.desiredChannelId = null;
  realtimeState.desiredConversationId = null;
}

export function hasSession(): boolean {
  return getAccessToken() !== null;
}
