import axios from 'axios';
import { apiBaseUrl } from '../config';
import type { AuthResponse } from '../records';
import { reloadPage, restartSignalR, stopSignalR } from '../services';
import { useAuthStore } from './authStore';
import { markTokenSpent, tokenSpentElsewhere, withRenewalLock } from './renewalLock';
import type { RelayedAnswer } from './renewalProtocol';
import { followRenewals, relayRenewal, startRenewalRelay } from './renewalRelay';
import {
  clearStoredSession,
  getAccessToken,
  getRefreshToken,
  markSessionEnded,
  readStoredUserText,
  writeStoredSession,
} from './storage';

/** A token that expires within this many seconds counts as expiring; also the hub's margin. */
export const defaultMinValiditySeconds = 60;
/** Margin of every request of the REST client. */
export const restRequestMinValiditySeconds = 45;
/** Margin of a hub restart and of the read marker the hub's handlers send. */
export const hubRestartMinValiditySeconds = 30;
/** The second dot-separated segment of a JWT holds its payload. */
const jwtPayloadIndex = 1;

/** A renewal that hangs must not hold every caller forever. */
const refreshTimeoutMs = 30_000;

// ---------------------------------------------------------------------------
// Expiry

/** Base64url to text (UTF-8); null when it does not decode. */
export function decodeBase64Url(text: string): string | null {
  const base64 = text.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  try {
    const binary = atob(padded);
    const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  } catch {
    return null;
  }
}

/** The `exp` (seconds since 1970) of a JWT's payload; null when it cannot be read. */
export function readTokenExpiry(token: string): number | null {
  const segment = token.split('.')[jwtPayloadIndex];
  if (!segment) return null;
  const json = decodeBase64Url(segment);
  if (json === null) return null;
  try {
    const payload: unknown = JSON.parse(json);
    const exp = typeof payload === 'object' && payload !== null ? (payload as { exp?: unknown }).exp : undefined;
    return typeof exp === 'number' && Number.isFinite(exp) ? exp : null;
  } catch {
    return null;
  }
}

/**
 * Whether the token expires within `marginSeconds`. A token whose expiry cannot
 * be read (or is 0) never counts as expiring: it is renewed only after a 401.
 */
export function isTokenExpiring(token: string, marginSeconds: number = defaultMinValiditySeconds): boolean {
  const exp = readTokenExpiry(token);
  if (!exp) return false;
  return exp - Date.now() / 1000 <= marginSeconds;
}

// ---------------------------------------------------------------------------
// Session storage

/** Stores a sign-in or refresh answer and marks the user signed in. */
export function storeSession(answer: AuthResponse): void {
  writeStoredSession(answer.user, answer.accessToken, answer.refreshToken);
  try {
    useAuthStore.setState({ user: answer.user, isAuthenticated: true });
  } catch {
    // the stored session is what counts; the store follows on the next start
  }
}

// ---------------------------------------------------------------------------
// Renewal

/**
 * How a renewal ended. Only a refusal (no refresh token, or the service
 * answering 400, 401 or 403) means the session is over; a network failure, a
 * time-out or a 5xx leaves the session as it was, to be tried again later.
 */
export type RenewalOutcome =
  | { kind: 'renewed'; answer: AuthResponse }
  | { kind: 'refused'; status: number | null }
  | { kind: 'unavailable' };

const refusedStatuses = new Set([400, 401, 403]);

let renewalInFlight: Promise<RenewalOutcome> | null = null;
let restartRequested = false;

function isAuthResponse(value: unknown): value is AuthResponse {
  if (typeof value !== 'object' || value === null) return false;
  const answer = value as Record<string, unknown>;
  return (
    typeof answer.accessToken === 'string' &&
    answer.accessToken.trim() !== '' &&
    typeof answer.refreshToken === 'string' &&
    answer.refreshToken.trim() !== '' &&
    typeof answer.user === 'object' &&
    answer.user !== null
  );
}

function classifyFailure(status: number | null): RenewalOutcome {
  return status !== null && refusedStatuses.has(status) ? { kind: 'refused', status } : { kind: 'unavailable' };
}

/**
 * Sends the renewal through the renewal worker, whose answer survives this
 * page reloading meanwhile; from the page itself where no worker runs.
 */
async function sendRenewal(refreshToken: string): Promise<RelayedAnswer> {
  const url = `${apiBaseUrl}/auth/refresh`;
  const relayed = await relayRenewal(url, refreshToken, refreshTimeoutMs);
  if (relayed) return relayed;
  try {
    // A plain request: no bearer token and none of the REST client's interceptors.
    const response = await axios.post<unknown>(
      url,
      { token: refreshToken },
      { headers: { 'Content-Type': 'application/json' }, timeout: refreshTimeoutMs },
    );
    return { status: response.status, body: response.data };
  } catch (error) {
    return { status: (axios.isAxiosError(error) ? error.response?.status : undefined) ?? null, body: null };
  }
}

/**
 * Keeps this tab's stored pair up to date with every renewal of any tab of the
 * profile, its own included when its page reloaded while the answer was out.
 * Gives the function that stops following.
 */
export function shareSessionRenewals(): () => void {
  startRenewalRelay();
  return followRenewals((spentToken, answer) => {
    if (getRefreshToken() === spentToken && isAuthResponse(answer)) storeSession(answer);
  });
}

/**
 * The pair another tab of this profile stored after it renewed with the token
 * this tab was about to spend; null when the stored one is still that token.
 */
function renewedElsewhere(spentToken: string): AuthResponse | null {
  const refreshToken = getRefreshToken();
  const accessToken = getAccessToken();
  const userText = readStoredUserText();
  if (!refreshToken || refreshToken === spentToken || !accessToken || !userText) return null;
  try {
    const user: unknown = JSON.parse(userText);
    const answer = { accessToken, refreshToken, user };
    return isAuthResponse(answer) ? answer : null;
  } catch {
    return null;
  }
}

function renewed(answer: AuthResponse): RenewalOutcome {
  const restart = restartRequested;
  restartRequested = false;
  if (restart) {
    // The hub reconnects with the new token; its failure does not undo the renewal.
    Promise.resolve()
      .then(restartSignalR)
      .catch(() => {});
  }
  return { kind: 'renewed', answer };
}

/** How long a tab waits for the pair of a tab that spent the token to reach its storage. */
const spentPairWaitMs = 5_000;

/** The pair another tab stored for a token it spent, once this tab's storage shows it; null after the wait. */
async function pairStoredElsewhere(spentToken: string): Promise<AuthResponse | null> {
  const deadline = Date.now() + spentPairWaitMs;
  for (;;) {
    const pair = renewedElsewhere(spentToken);
    if (pair || Date.now() > deadline) return pair;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function postRenewal(refreshToken: string): Promise<RenewalOutcome> {
  // Another tab may have spent this token while this one waited for the lock.
  let elsewhere = renewedElsewhere(refreshToken);
  if (!elsewhere && (await tokenSpentElsewhere(refreshToken))) {
    elsewhere = await pairStoredElsewhere(refreshToken);
    if (!elsewhere) {
      // Spending it again would end the session for every tab; the next request asks again.
      restartRequested = false;
      return { kind: 'unavailable' };
    }
  }
  if (elsewhere) return renewed(elsewhere);
  if (getRefreshToken() !== refreshToken) {
    restartRequested = false;
    return { kind: 'unavailable' };
  }
  const { status, body } = await sendRenewal(refreshToken);
  if (status !== null && status >= 200 && status < 300) {
    // An answer for a session that ended (log-out) or was replaced (a new sign-in)
    // while the request was out must not bring that session back; the worker
    // may have stored it here already.
    const stored = getRefreshToken();
    if (!isAuthResponse(body) || (stored !== refreshToken && stored !== body.refreshToken)) {
      restartRequested = false;
      return { kind: 'unavailable' };
    }
    storeSession(body);
    await markTokenSpent(refreshToken);
    return renewed(body);
  }
  const outcome = classifyFailure(status);
  // A tab that renewed without the lock may have spent the token first: its pair is this session's.
  const storedMeanwhile = outcome.kind === 'refused' ? renewedElsewhere(refreshToken) : null;
  if (storedMeanwhile) return renewed(storedMeanwhile);
  restartRequested = false;
  return outcome;
}

async function requestRenewal(refreshToken: string): Promise<RenewalOutcome> {
  let outcome: RenewalOutcome;
  try {
    outcome = await withRenewalLock(() => postRenewal(refreshToken));
  } finally {
    renewalInFlight = null;
  }
  // The session is over whoever asked: a REST call, the hub's reconnect, a plain fetch.
  if (outcome.kind === 'refused') return forceLogout();
  return outcome;
}

/**
 * Renews the token pair with one request however many callers ask at once:
 * callers that arrive while a renewal runs share it, and the hub is restarted
 * after it when any of them asked for that. A refused renewal ends the session
 * (`forceLogout`): its promise then never settles.
 */
export function renewSession(options: { restartRealtime?: boolean } = {}): Promise<RenewalOutcome> {
  const refreshToken = getRefreshToken();
  // An access token with nothing to renew it: the session cannot go on.
  if (!refreshToken) return forceLogout();
  if (options.restartRealtime) restartRequested = true;
  if (!renewalInFlight) renewalInFlight = requestRenewal(refreshToken);
  return renewalInFlight;
}

/** The renewal's answer, or null when the service could not be reached; a refusal ends the session instead. */
export async function refreshSession(options: { restartRealtime?: boolean } = {}): Promise<AuthResponse | null> {
  const outcome = await renewSession(options);
  return outcome.kind === 'renewed' ? outcome.answer : null;
}

interface ValidTokenOptions {
  forceRefresh?: boolean;
  minValiditySeconds?: number;
  restartRealtime?: boolean;
}

/**
 * A usable access token: the stored one while it stays valid for more than the
 * margin, otherwise a renewed one; null without a stored access token (even
 * when a refresh token is stored) or when the renewal fails.
 */
export async function getValidAccessToken(options: ValidTokenOptions = {}): Promise<string | null> {
  const { forceRefresh = false, minValiditySeconds = defaultMinValiditySeconds, restartRealtime = false } = options;
  const token = getAccessToken();
  if (!token) return null;
  if (!forceRefresh && !isTokenExpiring(token, minValiditySeconds)) return token;
  const answer = await refreshSession({ restartRealtime });
  return answer?.accessToken ?? null;
}

/** A copy of the init whose headers carry the bearer token. */
export function withBearer(token: string, init: RequestInit = {}): RequestInit {
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}

interface FetchWithAuthOptions {
  minValiditySeconds?: number;
  retryUnauthorized?: boolean;
  restartRealtimeOnRefresh?: boolean;
}

/**
 * A fetch with the bearer token, for the few calls that go around the REST
 * client. A 401 buys one renewal and one retry; without a token nothing is sent
 * and the result is null. Only a refused renewal ends the session.
 */
export async function fetchWithAuth(
  url: string,
  init: RequestInit = {},
  options: FetchWithAuthOptions = {},
): Promise<Response | null> {
  const { minValiditySeconds = defaultMinValiditySeconds, retryUnauthorized = true, restartRealtimeOnRefresh = true } = options;
  const token = await getValidAccessToken({ minValiditySeconds });
  if (!token) return null;
  const response = await fetch(url, withBearer(token, init));
  if (!retryUnauthorized || response.status !== 401) return response;
  const renewed = await getValidAccessToken({
    forceRefresh: true,
    minValiditySeconds: 0,
    restartRealtime: restartRealtimeOnRefresh,
  });
  if (!renewed) return response;
  return fetch(url, withBearer(renewed, init));
}

// ---------------------------------------------------------------------------
// Forced log-out

const never = new Promise<never>(() => {});

/**
 * Ends a session that can no longer be renewed: stops the hub, clears the
 * stored session and reloads the page. The promise never settles, so the
 * caller's own error handling does not run before the reload.
 */
export function forceLogout(): Promise<never> {
  markSessionEnded();
  try {
    stopSignalR().catch(() => {});
  } catch {
    // a hub that fails to stop must not keep the session alive
  }
  clearStoredSession({ refused: true });
  reloadPage();
  return never;
}
