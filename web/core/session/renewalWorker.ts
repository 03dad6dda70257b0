// A service worker that sends the session's renewals for every tab of the
// profile. A page that reloads or closes while its renewal is out loses the
// answer, yet the service has spent the token by then: the next renewal would
// present a spent token and end the session. The worker outlives the page, so
// the answer is kept and handed to every open tab, and to the reloaded page
// when it asks again with the same token. It intercepts no fetches.
import { renewalChannelName, unreachable, type RelayedAnswer, type RenewalRequest, type RenewedNotice } from './renewalProtocol';

interface WorkerMessageEvent {
  data: unknown;
  ports: readonly MessagePort[];
  waitUntil(promise: Promise<unknown>): void;
}

interface WorkerScope {
  addEventListener(type: 'message', listener: (event: WorkerMessageEvent) => void): void;
  addEventListener(type: 'install' | 'activate', listener: (event: { waitUntil(promise: Promise<unknown>): void }) => void): void;
  skipWaiting(): Promise<void>;
  clients: { claim(): Promise<void> };
}

/** As the page's own renewal: a request that hangs must not hold every tab forever. */
const requestTimeoutMs = 30_000;
/** How long an answer is kept for a page that reloaded while it was out. */
const answerKeptMs = 60_000;

const scope = globalThis as unknown as WorkerScope;
const answered = new Map<string, { answer: RelayedAnswer; at: number }>();
const pending = new Map<string, Promise<RelayedAnswer>>();

function isRenewalRequest(value: unknown): value is RenewalRequest {
  if (typeof value !== 'object' || value === null) return false;
  const request = value as Record<string, unknown>;
  return request.kind === 'renew' && typeof request.url === 'string' && typeof request.token === 'string' && request.token !== '';
}

async function post(url: string, token: string): Promise<RelayedAnswer> {
  try {
    const response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token }),
      signal: AbortSignal.timeout(requestTimeoutMs),
    });
    const body: unknown = await response.json().catch(() => null);
    return { status: response.status, body };
  } catch {
    return unreachable;
  }
}

function forget(now: number): void {
  for (const [token, entry] of answered) if (now - entry.at > answerKeptMs) answered.delete(token);
}

/** One request per token, however many pages ask; a success is kept and told to every tab. */
function renew(url: string, token: string): Promise<RelayedAnswer> {
  const now = Date.now();
  forget(now);
  const kept = answered.get(token);
  if (kept) return Promise.resolve(kept.answer);
  let request = pending.get(token);
  if (!request) {
    request = post(url, token).then((answer) => {
      pending.delete(token);
      if (answer.status === 200) {
        answered.set(token, { answer, at: Date.now() });
        const notice: RenewedNotice = { kind: 'renewed', spentToken: token, answer: answer.body };
        const channel = new BroadcastChannel(renewalChannelName);
        channel.postMessage(notice);
        channel.close();
      }
      return answer;
    });
    pending.set(token, request);
  }
  return request;
}

scope.addEventListener('install', (event) => event.waitUntil(scope.skipWaiting()));
scope.addEventListener('activate', (event) => event.waitUntil(scope.clients.claim()));
scope.addEventListener('message', (event) => {
  const reply = event.ports[0];
  if (!reply || !isRenewalRequest(event.data)) return;
  const { url, token } = event.data;
  event.waitUntil(renew(url, token).then((answer) => reply.postMessage(answer)));
});
