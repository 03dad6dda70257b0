import type { User } from '../records';

export const accessTokenKey = 'accessToken';
const refreshTokenKey = 'refreshToken';
const userKey = 'user';
export const voiceResumeKey = 'quorvel.voice.resume';
/** Set when the service refused to renew the session; the sign-in screen after the reload says so. */
const sessionEndedKey = 'quorvel.session.ended';

const storedSessionKeys = [accessTokenKey, refreshTokenKey, userKey] as const;
/** Written for an instant while a tab ends the session, so the other tabs learn why. */
export const sessionEndingKey = 'quorvel.session.ending';
export type SessionEndReason = 'refused' | 'signedOut';

// Web storage can throw (disabled, quota, privacy modes); a session that cannot
// be read counts as absent.
function readItem(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

/** The stored text, trimmed; null when absent or blank. */
export function readStoredToken(key: string): string | null {
  const value = readItem(() => localStorage, key)?.trim();
  return value ? value : null;
}

export function getAccessToken(): string | null {
  return readStoredToken(accessTokenKey);
}

export function getRefreshToken(): string | null {
  return readStoredToken(refreshTokenKey);
}

export function readStoredUserText(): string | null {
  return readItem(() => localStorage, userKey);
}

export function writeStoredUser(user: User): void {
  localStorage.setItem(userKey, JSON.stringify(user));
}

export function writeStoredSession(user: User, accessToken: string, refreshToken: string): void {
  localStorage.setItem(accessTokenKey, accessToken);
  localStorage.setItem(refreshTokenKey, refreshToken);
  writeStoredUser(user);
}

// Counts the sessions that ended on this page. Work that began in one session
// compares it after its awaits, so an answer that arrives after a sign-out
// changes nothing in the next session.
let endedSessions = 0;

/** Which session the page is in; it changes whenever a session ends. */
export function currentSessionGeneration(): number {
  return endedSessions;
}

/** This tab's side of an ended session: work begun in it stops counting, and the voice room is not resumed. */
export function forgetSessionHere(): void {
  endedSessions += 1;
  try {
    sessionStorage.removeItem(voiceResumeKey);
  } catch {
    // nothing to remove from a storage we cannot reach
  }
}

/**
 * Removes the tokens, the user and the voice resume entry; the pending voice
 * leaves stay. The other tabs of the profile see the tokens go (and, just
 * before, why) and end the session too.
 */
export function clearStoredSession(options: { refused?: boolean } = {}): void {
  forgetSessionHere();
  const reason: SessionEndReason = options.refused ? 'refused' : 'signedOut';
  try {
    localStorage.setItem(sessionEndingKey, reason);
  } catch {
    // the other tabs then end the session without a reason
  }
  for (const key of [...storedSessionKeys, sessionEndingKey]) {
    try {
      localStorage.removeItem(key);
    } catch {
      // as above
    }
  }
}

/** The session ended because its renewal was refused: the next sign-in screen of this tab says so. */
export function markSessionEnded(): void {
  try {
    sessionStorage.setItem(sessionEndedKey, 'refused');
  } catch {
    // without storage the sign-in screen just shows no reason
  }
}

export function hasSessionEndedNotice(): boolean {
  return readItem(() => sessionStorage, sessionEndedKey) !== null;
}

/** The notice is shown once. */
export function clearSessionEndedNotice(): void {
  try {
    sessionStorage.removeItem(sessionEndedKey);
  } catch {
    // as above
  }
}
