// Tabs of one profile share the stored refresh token, and the service revokes
// the whole session when one token is spent twice: renewals of all tabs run one
// at a time under a lock of the browser, and each one re-reads the stored pair
// inside it. Without the Web Locks API the renewal runs as it is.

export const renewalLockName = 'quorvel.session.renewal';

export function withRenewalLock<T>(renew: () => Promise<T>): Promise<T> {
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks?.request) return renew();
  return locks.request(renewalLockName, renew).then((value) => value);
}
