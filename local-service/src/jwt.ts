import { createHmac, timingSafeEqual } from 'node:crypto';

interface AccessClaims {
  sub: string;
  name: string;
  iat: number;
  exp: number;
  jti: string;
}

const header = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');

function sign(input: string, secret: string): string {
  return createHmac('sha256', secret).update(input).digest('base64url');
}

/** Signs any claims as an HS256 JWT. */
export function signClaims(claims: object, secret: string): string {
  const payload = Buffer.from(JSON.stringify(claims)).toString('base64url');
  const body = `${header}.${payload}`;
  return `${body}.${sign(body, secret)}`;
}

export function signJwt(claims: AccessClaims, secret: string): string {
  return signClaims(claims, secret);
}

export type ClaimsCheck<T> = { ok: true; claims: T } | { ok: false; reason: 'malformed' | 'signature' | 'expired' };
type JwtCheck = ClaimsCheck<AccessClaims>;

/** Verifies signature, the claims' shape and expiry against the given time (seconds). */
export function verifyClaims<T extends { exp: number }>(
  token: string,
  secret: string,
  nowSeconds: number,
  isShaped: (value: unknown) => value is T,
): ClaimsCheck<T> {
  const parts = token.split('.');
  if (parts.length !== 3 || parts[0] !== header) return { ok: false, reason: 'malformed' };
  const [head, payload, signature] = parts as [string, string, string];
  const expected = Buffer.from(sign(`${head}.${payload}`, secret));
  const given = Buffer.from(signature);
  if (expected.length !== given.length || !timingSafeEqual(expected, given)) {
    return { ok: false, reason: 'signature' };
  }
  let claims: unknown;
  try {
    claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8'));
  } catch {
    return { ok: false, reason: 'malformed' };
  }
  if (!isShaped(claims)) return { ok: false, reason: 'malformed' };
  if (claims.exp <= nowSeconds) return { ok: false, reason: 'expired' };
  return { ok: true, claims };
}

/** Verifies signature and expiry against the given time (seconds). */
export function verifyJwt(token: string, secret: string, nowSeconds: number): JwtCheck {
  return verifyClaims(token, secret, nowSeconds, isClaims);
}

function isClaims(value: unknown): value is AccessClaims {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.sub === 'string' && typeof v.exp === 'number' && typeof v.iat === 'number';
}
