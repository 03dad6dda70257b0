// Access tokens of the media server: an HS256 JWT naming one room and one
// identity, signed with the service's media secret. The voice join route hands
// them out; the signalling socket checks them before anything else.
import { signClaims, verifyClaims, type ClaimsCheck } from '../jwt.js';
import type { MediaSource } from '../routes/voiceGrants.js';

interface MediaClaims {
  /** The participant's identity: the user id. */
  sub: string;
  name: string;
  room: string;
  /** What the participant may publish, as the service granted it at the join. */
  canPublishSources: MediaSource[];
  iat: number;
  exp: number;
}

/** Long enough for an evening's call; a reconnect reuses the token it joined with. */
export const mediaTokenTtlSeconds = 6 * 60 * 60;

export function signMediaToken(claims: MediaClaims, secret: string): string {
  return signClaims(claims, secret);
}

type MediaTokenCheck = ClaimsCheck<MediaClaims>;

/** Checks signature, shape and expiry (seconds since the epoch). */
export function verifyMediaToken(token: string, secret: string, nowSeconds: number): MediaTokenCheck {
  return verifyClaims(token, secret, nowSeconds, isClaims);
}

function isClaims(value: unknown): value is MediaClaims {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.sub === 'string' && v.sub !== '' && typeof v.room === 'string' && v.room !== '' &&
    typeof v.name === 'string' && Array.isArray(v.canPublishSources) && v.canPublishSources.every((source) => typeof source === 'string') &&
    typeof v.exp === 'number' && typeof v.iat === 'number'
  );
}
