// A TCP proxy between the page and the local service, so that a test can cut
// the page's connections as a network fault would: every connection through it
// (REST requests in flight and the hub's socket alike) is reset at once, and
// new ones are reset as they come until the cut ends. The service behind it
// carries on: a request it had already received is still handled.
import { connect, createServer, type Server, type Socket } from 'node:net';
import type { AddressInfo } from 'node:net';

export interface CutProxy {
  /** The origin the page is to use as its API origin. */
  readonly origin: string;
  /** Resets every open connection now, and every new one for `forMs`. */
  cut(forMs?: number): void;
  /** Whether a cut is still refusing connections. */
  readonly cutting: boolean;
  close(): Promise<void>;
}

// Node 20 has it; a plain destroy (a close without a reset) where it lacks.
const reset = (socket: Socket) => (typeof socket.resetAndDestroy === 'function' ? socket.resetAndDestroy() : socket.destroy());

/** Starts a proxy on a free loopback port in front of `targetOrigin` (an http origin). */
export async function startCutProxy(targetOrigin: string): Promise<CutProxy> {
  const target = new URL(targetOrigin);
  const pairs = new Set<[Socket, Socket]>();
  let refuseUntil = 0;

  const server: Server = createServer((client) => {
    if (Date.now() < refuseUntil) {
      client.on('error', () => {});
      reset(client);
      return;
    }
    const upstream = connect({ host: target.hostname, port: Number(target.port) });
    const pair: [Socket, Socket] = [client, upstream];
    pairs.add(pair);
    const end = () => {
      pairs.delete(pair);
      client.destroy();
      upstream.destroy();
    };
    client.on('error', end);
    upstream.on('error', end);
    client.on('close', end);
    upstream.on('close', end);
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    origin: `http://127.0.0.1:${port}`,
    cut(forMs = 0) {
      refuseUntil = Date.now() + forMs;
      for (const pair of [...pairs]) {
        pairs.delete(pair);
        for (const socket of pair) reset(socket);
      }
    },
    get cutting() {
      return Date.now() < refuseUntil;
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const pair of pairs) for (const socket of pair) socket.destroy();
        pairs.clear();
        server.close(() => resolve());
      }),
  };
}
