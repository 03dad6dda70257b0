// What must reach the service while the session still holds its token (the
// read mark waiting in the open channel, say) registers here: the user's own
// log-out runs these first, before the hub stops and the token goes.
const hooks = new Set<() => void>();

/** Registers a hook for every log-out until the returned function removes it. */
export function registerBeforeSignOut(hook: () => void): () => void {
  hooks.add(hook);
  return () => {
    hooks.delete(hook);
  };
}

/** Runs every hook; one that throws does not keep the others, or the log-out, from running. */
export function runBeforeSignOut(): void {
  for (const hook of [...hooks]) {
    try {
      hook();
    } catch (error) {
      console.error('[app] a step before log-out failed', error);
    }
  }
}
