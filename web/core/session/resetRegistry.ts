// The stores that the user's own log-out empties register their reset here, so
// this module needs no import of them. The resets run in this order; names not
// listed run after them, in the order they registered.
const sessionResetOrder = [
  'presence',
  'channelMessages',
  'realtime',
  'servers',
  'readState',
  'voice',
  'friends',
  'conversations',
  'workspace',
] as const;

type SessionResetName = (typeof sessionResetOrder)[number];

const resets = new Map<string, () => void>();

/** Registers (or replaces) a store's reset; the returned function removes it. */
export function registerSessionReset(name: SessionResetName | (string & {}), reset: () => void): () => void {
  resets.set(name, reset);
  return () => {
    if (resets.get(name) === reset) resets.delete(name);
  };
}

/** Runs every registered reset; one that throws does not keep the others from running. */
export function resetSessionStores(): void {
  const ordered: string[] = [...sessionResetOrder];
  const names = [...ordered.filter((name) => resets.has(name)), ...[...resets.keys()].filter((name) => !ordered.includes(name))];
  for (const name of names) {
    try {
      resets.get(name)?.();
    } catch (error) {
      console.error(`[app] resetting ${name} failed`, error);
    }
  }
}
