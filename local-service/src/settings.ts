import { randomBytes } from 'node:crypto';

export interface ServiceSettings {
  host: string;
  /** 0 asks the system for a free port. */
  port: number;
  /** HMAC key of the access tokens. */
  signingSecret: string;
  accessTokenTtlSeconds: number;
  refreshTokenTtlSeconds: number;
  handoffCodeTtlSeconds: number;
  /** Exact origins allowed besides the built-in app and localhost ones. */
  extraAllowedOrigins: string[];
  /** The control API under /__test__/; on by default, since this is a test double. */
  controlApi: boolean;
  /** The media server at /rtc; off, voice joins hand out tokens for a fake room. */
  media: boolean;
  /** HMAC key of the media server's tokens. */
  mediaSecret: string;
}

const defaultPort = 5080;
const defaultHost = '127.0.0.1';

const defaultTokenLifetimes = {
  accessTokenTtlSeconds: 15 * 60,
  refreshTokenTtlSeconds: 30 * 24 * 60 * 60,
  handoffCodeTtlSeconds: 5 * 60,
} as const;

function readInt(value: string | undefined, fallback: number): number {
  if (value === undefined || value.trim() === '') return fallback;
  const parsed = Number(value);
  return Number.isInteger(parsed) && parsed >= 0 ? parsed : fallback;
}

/**
 * Settings from the environment. Without QUORVEL_LOCAL_SERVICE_SECRET every start
 * signs with a fresh random key, so tokens never outlive the in-memory sessions
 * they belong to.
 */
export function settingsFromEnv(env: NodeJS.ProcessEnv = process.env): ServiceSettings {
  return {
    host: env.QUORVEL_LOCAL_SERVICE_HOST?.trim() || defaultHost,
    port: readInt(env.QUORVEL_LOCAL_SERVICE_PORT, defaultPort),
    signingSecret: env.QUORVEL_LOCAL_SERVICE_SECRET || randomBytes(32).toString('base64url'),
    accessTokenTtlSeconds: readInt(env.QUORVEL_LOCAL_SERVICE_ACCESS_TTL, defaultTokenLifetimes.accessTokenTtlSeconds),
    refreshTokenTtlSeconds: readInt(env.QUORVEL_LOCAL_SERVICE_REFRESH_TTL, defaultTokenLifetimes.refreshTokenTtlSeconds),
    handoffCodeTtlSeconds: defaultTokenLifetimes.handoffCodeTtlSeconds,
    extraAllowedOrigins: (env.QUORVEL_LOCAL_SERVICE_ORIGINS ?? '')
      .split(',')
      .map((origin) => origin.trim())
      .filter(Boolean),
    controlApi: env.QUORVEL_LOCAL_SERVICE_CONTROL !== '0',
    media: env.QUORVEL_LOCAL_SERVICE_MEDIA === '1',
    mediaSecret: env.QUORVEL_LOCAL_SERVICE_MEDIA_SECRET || randomBytes(32).toString('base64url'),
  };
}
