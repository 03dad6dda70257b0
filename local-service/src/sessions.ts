import { randomBytes, randomUUID } from 'node:crypto';
import type { Clock } from './clock.js';
import { ApiError } from './http.js';
import { signJwt, verifyJwt } from './jwt.js';
import type { State, UserRecord } from './records/state.js';

export interface TokenLifetimes {
  accessTokenTtlSeconds: number;
  refreshTokenTtlSeconds: number;
  handoffCodeTtlSeconds: number;
}

interface PublicUser {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: UserRecord['status'];
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

interface AuthAnswer {
  user: PublicUser;
  accessToken: string;
  refreshToken: string;
}

export function publicUser(user: UserRecord): PublicUser {
  return {
    id: user.id,
    username: user.username,
    displayName: user.displayName,
    email: user.email,
    avatarUrl: user.avatarUrl,
    status: user.status,
    isPlatformAdmin: user.isPlatformAdmin,
    allowDirectMessagesFromNonFriends: user.allowDirectMessagesFromNonFriends,
  };
}

const banMessages = {
  tr: 'Hesabın platform genelinde kısıtlanmış.',
  en: 'This account is restricted platform-wide.',
  'code-only': 'Access denied.',
} as const;

export function platformBanError(state: State, userId: string): ApiError | null {
  const wording = state.platformBans.get(userId);
  return wording ? new ApiError(403, 'auth.platform_banned', banMessages[wording]) : null;
}

function unauthorized(): ApiError {
  return new ApiError(401, 'auth.authentication_required', 'Authentication is required.');
}

function refreshRefused(): ApiError {
  return new ApiError(401, 'auth.refresh_token_invalid', 'The refresh token is invalid.');
}

/** Access tokens (signed JWTs with exp), rotating refresh tokens and handoff codes. */
export class Sessions {
  private secret: string;

  constructor(
    private readonly getState: () => State,
    private readonly clock: Clock,
    private readonly startSecret: string,
    readonly lifetimes: TokenLifetimes,
  ) {
    this.secret = startSecret;
  }

  /** As a restart with a new key does: every access token signed before stops verifying. */
  rotateSigningKey(): void {
    this.secret = randomBytes(32).toString('base64url');
  }

  /** Back to the key the service started with. */
  restoreSigningKey(): void {
    this.secret = this.startSecret;
  }

  /** A new token pair for a user; a refresh passes its family along. */
  issue(user: UserRecord, family: string = randomUUID()): AuthAnswer {
    const now = this.clock.nowSeconds();
    const accessToken = signJwt(
      { sub: user.id, name: user.username, iat: now, exp: now + this.lifetimes.accessTokenTtlSeconds, jti: randomUUID() },
      this.secret,
    );
    const refreshToken = randomBytes(32).toString('base64url');
    this.getState().refreshTokens.set(refreshToken, {
      userId: user.id,
      family,
      expiresAtMs: this.clock.nowMs() + this.lifetimes.refreshTokenTtlSeconds * 1000,
      usedAtMs: null,
    });
    return { user: publicUser(user), accessToken, refreshToken };
  }

  /**
   * Spends a refresh token for a new pair. A token is good once: presenting a spent
   * one again means it leaked, so its whole family is revoked.
   */
  refresh(token: string): AuthAnswer {
    const state = this.getState();
    const record = state.refreshTokens.get(token);
    if (!record) throw refreshRefused();
    if (record.usedAtMs !== null) {
      state.revokedFamilies.add(record.family);
      throw refreshRefused();
    }
    if (state.revokedFamilies.has(record.family) || record.expiresAtMs <= this.clock.nowMs()) throw refreshRefused();
    const user = state.users.get(record.userId);
    if (!user) throw refreshRefused();
    record.usedAtMs = this.clock.nowMs();
    const ban = platformBanError(state, user.id);
    if (ban) throw ban;
    if (user.isBot) throw new ApiError(400, 'auth.refresh_bot_unsupported', 'Bots cannot refresh sessions.');
    return this.issue(user, record.family);
  }

  /** The user behind an "Authorization: Bearer" header, or a 401. */
  authenticate(header: string | undefined): UserRecord {
    const match = /^Bearer\s+(\S+)$/i.exec(header ?? '');
    if (!match) throw unauthorized();
    const check = verifyJwt(match[1]!, this.secret, this.clock.nowSeconds());
    if (!check.ok) throw unauthorized();
    const user = this.getState().users.get(check.claims.sub);
    if (!user) throw unauthorized();
    return user;
  }

  createHandoffCode(userId: string): string {
    const code = randomBytes(18).toString('base64url');
    this.getState().handoffCodes.set(code, {
      userId,
      expiresAtMs: this.clock.nowMs() + this.lifetimes.handoffCodeTtlSeconds * 1000,
      used: false,
    });
    return code;
  }

  /** A handoff code is good once and only until it expires. */
  exchangeHandoff(code: string): UserRecord {
    const state = this.getState();
    const record = state.handoffCodes.get(code);
    const invalid = new ApiError(400, 'auth.handoff_code_invalid', 'The handoff code is invalid or has expired.');
    if (!record || record.used || record.expiresAtMs <= this.clock.nowMs()) throw invalid;
    record.used = true;
    const user = state.users.get(record.userId);
    if (!user) throw invalid;
    return user;
  }
}
