import { apiBaseUrl } from '../../core/config';
import type { Presence } from '../../core/records';
import { fetchWithAuth } from '../../core/session';
import { readStoredUserText } from '../../core/session/storage';
import { readPresencePreference, useServerStore } from '../../core/stores';

/** The id of the stored user record; null when it is missing, unreadable or has none. */
export function getStoredUserId(): string | null {
  const text = readStoredUserText();
  if (!text) return null;
  try {
    const user: unknown = JSON.parse(text);
    const id = typeof user === 'object' && user !== null ? (user as { id?: unknown }).id : undefined;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}

/** The user's own status in every server's member list and directory. */
export function setOwnMemberStatus(status: Presence): void {
  const userId = getStoredUserId();
  if (userId) useServerStore.getState().updateMemberStatus(userId, status);
}

/**
 * Tells the service the stored presence choice, then shows it in the member
 * lists. Failures are ignored. A renewal it causes does not restart the hub:
 * the hub has just connected with a fresh token, and a service that kept
 * refusing this request would otherwise restart the hub over and over.
 */
export async function publishPresencePreference(stillWanted: () => boolean = () => true): Promise<void> {
  const preference = readPresencePreference();
  try {
    await fetchWithAuth(
      `${apiBaseUrl}/users/me`,
      { method: 'PATCH', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ status: preference }) },
      { restartRealtimeOnRefresh: false },
    );
  } catch {
    // presence is best effort; the next connect publishes it again
  }
  if (stillWanted()) setOwnMemberStatus(preference);
}
