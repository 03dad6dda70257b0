// The tabs of one profile share one stored session. When another tab ends it
// (a log-out, a refused renewal), this tab would go on showing the user's data
// with no session behind it until the next click: it ends the session too, at
// once, and comes to the same sign-in screen, with the notice where the other
// tab shows one.
import { reloadPage, stopSignalR } from '../services';
import { useAuthStore } from './authStore';
import { accessTokenKey, forgetSessionHere, markSessionEnded, sessionEndingKey, type SessionEndReason } from './storage';

/** Follows the other tabs' storage changes; gives the function that stops it. */
export function followSessionEndInOtherTabs(): () => void {
  let reason: SessionEndReason | null = null;
  const onStorage = (event: StorageEvent) => {
    if (event.key === sessionEndingKey) {
      // Written just before the tokens go, and removed just after.
      if (event.newValue === 'refused' || event.newValue === 'signedOut') reason = event.newValue;
      return;
    }
    // A null key: the other tab cleared the whole storage.
    const tokenGone = event.key === null || (event.key === accessTokenKey && event.newValue === null);
    if (!tokenGone || !useAuthStore.getState().isAuthenticated) return;
    if (reason === 'refused') markSessionEnded();
    reason = null;
    forgetSessionHere();
    try {
      stopSignalR().catch(() => {});
    } catch {
      // the reload ends the connection anyway
    }
    // As after a forced log-out: every store starts empty and the sign-in screen shows.
    reloadPage();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}
