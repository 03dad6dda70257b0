import { HubConnectionState } from '@microsoft/signalr';

// A stand-in for the SignalR connection whose invocations the test answers.
export class FakeConnection {
  state: HubConnectionState = HubConnectionState.Disconnected;
  readonly calls: string[] = [];
  answer: (method: string, args: unknown[]) => Promise<unknown> = async () => undefined;
  private readonly callbacks = { close: [] as Array<() => void>, reconnecting: [] as Array<() => void>, reconnected: [] as Array<() => void> };

  async start(): Promise<void> {
    this.state = HubConnectionState.Connected;
  }
  async stop(): Promise<void> {
    if (this.state === HubConnectionState.Disconnected) return;
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.callbacks.close) callback();
  }
  invoke(method: string, ...args: unknown[]): Promise<unknown> {
    this.calls.push([method, ...args].join(' '));
    return this.answer(method, args);
  }
  private readonly handlers = new Map<string, Array<(...args: unknown[]) => void>>();
  on(method: string, handler: (...args: unknown[]) => void): void {
    this.handlers.set(method, [...(this.handlers.get(method) ?? []), handler]);
  }
  /** The hub sends an event. */
  emit(method: string, ...args: unknown[]): void {
    for (const handler of this.handlers.get(method) ?? []) handler(...args);
  }
  onclose(callback: () => void): void {
    this.callbacks.close.push(callback);
  }
  onreconnecting(callback: () => void): void {
    this.callbacks.reconnecting.push(callback);
  }
  onreconnected(callback: () => void): void {
    this.callbacks.reconnected.push(callback);
  }
  /** The SignalR client lost the transport and tries again. */
  loseTransport(): void {
    this.state = HubConnectionState.Reconnecting;
    for (const callback of this.callbacks.reconnecting) callback();
  }
  /** A reconnect attempt succeeded: a new server-side connection, in no group. */
  reconnect(): void {
    this.state = HubConnectionState.Connected;
    for (const callback of this.callbacks.reconnected) callback();
  }
  /** The last reconnect attempt failed. */
  giveUp(): void {
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.callbacks.close) callback();
  }
}
