import type { HubConnection } from '@microsoft/signalr';

/** What a handler gets: the event's one argument, a JSON object from the hub. */
export type HubEventHandler = (payload: unknown) => void;

/**
 * One handler per server event, by the hub's event name, registered in this
 * order on every new connection before it starts. The event handlers fill it.
 */
export const hubEventHandlers = new Map<string, HubEventHandler>();

/** Registers every handler of the table on a connection; a torn-down connection takes them with it. */
export function registerHubHandlers(connection: Pick<HubConnection, 'on'>): void {
  for (const [event, handler] of hubEventHandlers) connection.on(event, handler);
}
