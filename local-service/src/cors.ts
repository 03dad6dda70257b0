import type { IncomingMessage, ServerResponse } from 'node:http';

/** Origins of the app in the shell, and any localhost page (dev server, preview, tests). */
const appOrigins = new Set(['quorvel-app://localhost', 'http://quorvel.localhost']);
const localhostOrigin = /^https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d{1,5})?$/;

const allowedRequestHeaders = 'Authorization, Content-Type, X-Requested-With, X-SignalR-User-Agent';
const allowedMethods = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';

function isAllowedOrigin(origin: string, extra: readonly string[]): boolean {
  return appOrigins.has(origin) || localhostOrigin.test(origin) || extra.includes(origin);
}

/**
 * Echoes an allowed Origin with credentials (the hub's negotiate sends them).
 * Returns true when the request was a preflight and has been answered.
 */
export function applyCors(req: IncomingMessage, res: ServerResponse, extra: readonly string[]): boolean {
  const origin = req.headers.origin;
  res.setHeader('Vary', 'Origin');
  const allowed = typeof origin === 'string' && isAllowedOrigin(origin, extra);
  if (allowed) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Access-Control-Allow-Credentials', 'true');
  }
  const isPreflight = req.method === 'OPTIONS' && req.headers['access-control-request-method'] !== undefined;
  if (!isPreflight) return false;
  if (allowed) {
    res.setHeader('Access-Control-Allow-Methods', allowedMethods);
    res.setHeader('Access-Control-Allow-Headers', allowedRequestHeaders);
    res.setHeader('Access-Control-Max-Age', '600');
  }
  res.statusCode = 204;
  res.end();
  return true;
}
