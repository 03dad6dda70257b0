import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import type { HubConnection } from '@microsoft/signalr';
import { reconnectPolicy } from './hubRetries';

/** The part of a SignalR connection the realtime modules use. */
export type HubConnectionLike = Pick<
  HubConnection,
  'state' | 'start' | 'stop' | 'invoke' | 'on' | 'onclose' | 'onreconnecting' | 'onreconnected'
>;

export type HubConnectionFactory = (
  url: string,
  accessTokenFactory: () => Promise<string>,
  onReconnectRefused?: () => void,
) => HubConnectionLike;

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

/** A new connection from the current factory. */
export const createHubConnection: HubConnectionFactory = (url, accessTokenFactory, onReconnectRefused) =>
  connectionFactory(url, accessTokenFactory, onReconnectRefused);
