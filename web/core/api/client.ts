import axios from 'axios';
import type { AxiosRequestConfig } from 'axios';
import { apiBaseUrl } from '../config';
import {
  clearStoredSession,
  forceLogout,
  getValidAccessToken,
  renewSession,
  restRequestMinValiditySeconds,
} from '../session';
import type { RenewalOutcome } from '../session';
import { reloadPage, stopSignalR } from '../services';
import { readAnswer, type Reader } from '../records';
import type { RouteDefinition } from './routes';

declare module 'axios' {
  interface AxiosRequestConfig {
    /** Set once the request has been retried after a renewal. */
    _retry?: boolean;
  }
}

/** The one REST client of the web client. */
export const api = axios.create({
  baseURL: apiBaseUrl,
  headers: { 'Content-Type': 'application/json' },
});

// Sign-in, registration and the handoff exchange happen without a session: they
// carry no bearer token, and their 401 or ban answer is the caller's error to
// show, not an expired session to renew or end.
const sessionlessPaths = new Set(['/auth/login', '/auth/register', '/auth/handoff/exchange', '/auth/refresh']);

function pathOf(url: string | undefined): string {
  let path = url ?? '';
  if (path.startsWith(apiBaseUrl)) path = path.slice(apiBaseUrl.length);
  const end = path.search(/[?#]/);
  return end < 0 ? path : path.slice(0, end);
}

function isSessionless(url: string | undefined): boolean {
  return sessionlessPaths.has(pathOf(url));
}

const banPhrases = ['platform genelinde', 'platform-wide'];

/** A 403 saying that the account is banned across the platform, by its wording or its code. */
export function isPlatformBanAnswer(status: number | undefined, body: unknown): boolean {
  if (status !== 403 || typeof body !== 'object' || body === null) return false;
  const { message, code } = body as { message?: unknown; code?: unknown };
  if (code === 'auth.platform_banned') return true;
  const text = typeof message === 'string' ? message : '';
  return banPhrases.some((phrase) => text.includes(phrase));
}

function endBannedSession(): void {
  try {
    stopSignalR().catch(() => {});
  } catch {
    // the session ends whatever the hub does
  }
  clearStoredSession();
  reloadPage();
}

api.interceptors.request.use(async (config) => {
  if (isSessionless(config.url)) return config;
  const token = await getValidAccessToken({ minValiditySeconds: restRequestMinValiditySeconds });
  if (token) config.headers.set('Authorization', `Bearer ${token}`);
  return config;
});

api.interceptors.response.use(undefined, async (error: unknown) => {
  if (!axios.isAxiosError(error)) throw error;
  const config = error.config;
  const status = error.response?.status;

  if (status === 401 && config && !config._retry && !isSessionless(config.url) && !pathOf(config.url).includes('/auth/refresh')) {
    config._retry = true;
    let outcome: RenewalOutcome;
    try {
      outcome = await renewSession({ restartRealtime: true });
    } catch {
      return forceLogout();
    }
    if (outcome.kind === 'renewed') {
      config.headers.set('Authorization', `Bearer ${outcome.answer.accessToken}`);
      return api.request(config);
    }
    if (outcome.kind === 'refused') return forceLogout();
    // The service could not be reached for the renewal: keep the session and
    // let the caller show this failure; a later request tries again.
    throw error;
  }

  if (isPlatformBanAnswer(status, error.response?.data) && !isSessionless(config?.url)) endBannedSession();
  throw error;
});

/** A path parameter that would change the route instead of naming a resource. */
export class InvalidPathParameterError extends Error {
  constructor(readonly parameter: string) {
    super(`The path parameter "${parameter}" is empty or a dot segment.`);
    this.name = 'InvalidPathParameterError';
  }
}

/**
 * The route's path with every parameter as one percent-encoded segment. Empty,
 * "." and ".." values are refused: URL parsers fold them into the path.
 */
export function buildPath(template: string, params: Record<string, string> = {}): string {
  return template.replace(/\{([^}]+)\}/g, (_whole, name: string) => {
    const value = params[name];
    if (value === undefined || value === '' || value === '.' || value === '..') throw new InvalidPathParameterError(name);
    return encodeURIComponent(value);
  });
}

export interface SendOptions {
  query?: Record<string, string | number | boolean | undefined>;
  body?: unknown;
  signal?: AbortSignal;
}

/** Sends one request of a route through `api` and resolves with the answer's body. */
export async function send<T>(route: RouteDefinition, params: Record<string, string> = {}, options: SendOptions = {}): Promise<T> {
  const config: AxiosRequestConfig = { method: route.method, url: buildPath(route.path, params) };
  if (options.query) config.params = options.query;
  if (options.body !== undefined) config.data = options.body;
  if (options.signal) config.signal = options.signal;
  const response = await api.request<T>(config);
  return response.data;
}

/** The same, for operations whose answer is not used. */
export async function sendForNothing(route: RouteDefinition, params: Record<string, string> = {}, options: SendOptions = {}): Promise<void> {
  await send<unknown>(route, params, options);
}

/**
 * The same, reading the answer as the record the route gives: an answer that
 * does not fit fails like a failed request, and a list entry that does not
 * fit is left out where the reader says so.
 */
export async function sendAndRead<T>(read: Reader<T>, route: RouteDefinition, params: Record<string, string> = {}, options: SendOptions = {}): Promise<T> {
  return readAnswer(read, await send<unknown>(route, params, options));
}
