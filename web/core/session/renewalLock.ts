// Tabs of one profile share the stored refresh token, and the service revokes
// the whole session when one token is spent twice: renewals of all tabs run one
// at a time under a lock of the browser, and each one re-reads the stored pair
// inside it. Without the Web Locks API the renewal runs as it is.
//
// Storage written by one tab reaches another tab's renderer a little later, so
// a tab granted the lock right after another renewed may still read the spent
// token. The tab that spent it therefore also holds a marker lock named after
// the token (the browser keeps locks consistent across tabs, storage it does
// not), and a tab that finds the marker waits for the new pair to arrive.

const renewalLockName = 'quorvel.session.renewal';
const spentMarkPrefix = 'quorvel.session.spent:';
/** How long a spent token stays marked: far longer than storage takes to reach the other tabs. */
const spentMarkMs = 30_000;

function browserLocks(): LockManager | undefined {
  return typeof navigator !== 'undefined' ? navigator.locks : undefined;
}

export function withRenewalLock<T>(renew: () => Promise<T>): Promise<T> {
  const locks = browserLocks();
  if (!locks?.request) return renew();
  return locks.request(renewalLockName, renew).then((value) => value);
}

/** The marker's name: a digest, so the token itself never names a lock. */
async function spentMarkName(token: string): Promise<string | null> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return null;
  const digest = new Uint8Array(await subtle.digest('SHA-256', new TextEncoder().encode(token)));
  return spentMarkPrefix + [...digest.slice(0, 16)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** Marks the token as spent for the other tabs; call it before the renewal lock is let go. */
export async function markTokenSpent(token: string): Promise<void> {
  const locks = browserLocks();
  if (!locks?.request) return;
  const name = await spentMarkName(token);
  if (!name) return;
  void locks.request(name, () => new Promise<void>((resolve) => setTimeout(resolve, spentMarkMs))).catch(() => {});
}

/** Whether another tab has spent this token (its new pair may not have reached this tab's storage yet). */
export async function tokenSpentElsewhere(token: string): Promise<boolean> {
  const locks = browserLocks();
  if (!locks?.query) return false;
  const name = await spentMarkName(token);
  if (!name) return false;
  const { held = [], pending = [] } = await locks.query();
  return [...held, ...pending].some((lock) => lock.name === name);
}
