// Access tokens of the media server: an HS256 JWT naming one room and one
// identity, signed with the service's media secret. The voice join route hands
// them out; the signalling socket checks them before anything else.
import { createHmac, timingSafeEqual } from 'node:crypto';

export interface MediaClaims {
  /** The participant's identity: the user id. */
  sub: string;
  name: string;
  room: string;
  iat: number;
  exp: number;
}

/** Long enough for an evening's call; a reconnect reuses the token it joined with. */
export const mediaTokenTtlSeconds = 6 * 60 * 60;

const header = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');

function sign(input: string, secret: string): string {
  return createHmac('sha256', secret).update(input).digest('base64url');
}

export function signMediaToken(claims: MediaClaims, secret: string): string {
  const body = `${header}.${Buffer.from(JSON.stringify(claims)).toString('base64url')}`;
  return `${body}.${sign(body, secret)}`;
}

export type MediaTokenCheck = { ok: true; claims: MediaClaims } | { ok: false; reason: 'malformed' | 'signature' | 'expired' };

/** Checks signature, shape and expiry (seconds since the epoch). */
export function verifyMediaToken(token: string, secret: string, nowSeconds: number): MediaTokenCheck {
  const parts = token.split('.');
  if (parts.length !== 3 || parts[0] !== header) return { ok: false, reason: 'malformed' };
  const [head, payload, signature] = parts as [string, string, string];
  const expected = Buffer.from(sign(`${head}.${payload}`, secret));
  const given = Buffer.from(signature);
  if (expected.length !== given.length || !timingSafeEqual(expected, given)) return { ok: false, reason: 'signature' };
  let claims: unknown;
  try {
    claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8'));
  } catch {
    return { ok: false, reason: 'malformed' };
  }
  if (!isClaims(claims)) return { ok: false, reason: 'malformed' };
  if (claims.exp <= nowSeconds) return { ok: false, reason: 'expired' };
  return { ok: true, claims };
}

function isClaims(value: unknown): value is MediaClaims {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.sub === 'string' && v.sub !== '' && typeof v.room === 'string' && v.room !== '' &&
    typeof v.name === 'string' && typeof v.exp === 'number' && typeof v.iat === 'number'
  );
}
