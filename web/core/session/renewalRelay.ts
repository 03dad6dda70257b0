// The page's side of the renewal worker: registers it, sends renewals through
// it when it is running, and stores a pair another tab's renewal received.
import { renewalChannelName, unreachable, type RelayedAnswer, type RenewedNotice } from './renewalProtocol';
import workerUrl from './renewalWorker.ts?worker&url';

let registration: Promise<ServiceWorkerRegistration | null> | null = null;

function serviceWorkers(): ServiceWorkerContainer | undefined {
  return typeof navigator !== 'undefined' ? navigator.serviceWorker : undefined;
}

/** Starts the worker; where the engine has none (or refuses it) renewals go out from the page. */
export function startRenewalRelay(): void {
  const workers = serviceWorkers();
  if (!workers || registration) return;
  const script = new URL(workerUrl, location.href);
  const register = () => workers.register(script, { type: 'module' });
  // The worker registered by an earlier visit serves at once; registering again only checks for an update.
  registration = workers
    .getRegistration(new URL('./', script).href)
    .then((existing) => {
      if (!existing?.active) return register();
      register().catch(() => {});
      return existing;
    })
    .catch(() => null);
}

function isRelayedAnswer(value: unknown): value is RelayedAnswer {
  if (typeof value !== 'object' || value === null) return false;
  const status = (value as { status?: unknown }).status;
  return status === null || typeof status === 'number';
}

/**
 * The service's answer to a renewal sent through the worker; null when no
 * worker is running, and the page sends it itself.
 */
export async function relayRenewal(url: string, token: string, timeoutMs: number): Promise<RelayedAnswer | null> {
  const worker = (await registration)?.active;
  if (!worker) return null;
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => {
      channel.port1.close();
      resolve(unreachable);
    }, timeoutMs);
    channel.port1.onmessage = (event: MessageEvent<unknown>) => {
      clearTimeout(timer);
      channel.port1.close();
      resolve(isRelayedAnswer(event.data) ? event.data : unreachable);
    };
    worker.postMessage({ kind: 'renew', url, token }, [channel.port2]);
  });
}

/** Calls `take` with every pair a renewal of any tab received, and the token it spent. */
export function followRenewals(take: (spentToken: string, answer: unknown) => void): () => void {
  if (typeof BroadcastChannel === 'undefined') return () => {};
  const channel = new BroadcastChannel(renewalChannelName);
  channel.onmessage = (event: MessageEvent<unknown>) => {
    const notice = event.data as Partial<RenewedNotice> | null;
    if (notice?.kind === 'renewed' && typeof notice.spentToken === 'string') take(notice.spentToken, notice.answer);
  };
  return () => channel.close();
}
