// A stand-in for the desktop runtime in a plain browser page that finds an
// update at start-up and installs it: the update gate shows what the install
// does. Put into the page with `addInitScript(fakeUpdatingRuntime, outcome)`
// before the client loads; it counts the calls by command name on
// `window.__calls`.

/** How the install ends: never (the download goes on), or refused with the shell's message. */
export type InstallOutcome = { ends: 'never' } | { ends: 'refused'; message: string };

export function fakeUpdatingRuntime(install: InstallOutcome): void {
  const calls: Record<string, number> = {};
  let nextCallback = 1;
  Object.assign(window, { __calls: calls });
  Object.defineProperty(window, '__QUORVEL__', {
    value: Object.freeze({
      windowLabel: 'main',
      transformCallback: () => nextCallback++,
      unregisterCallback: () => {},
      Channel: class {},
      invoke: (cmd: string) => {
        calls[cmd] = (calls[cmd] ?? 0) + 1;
        if (cmd === 'check_for_app_update') return Promise.resolve({ version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null });
        if (cmd === 'install_app_update') return install.ends === 'never' ? new Promise(() => {}) : Promise.reject(install.message);
        if (cmd === 'plugin:event|listen') return Promise.resolve(nextCallback++);
        return Promise.resolve(null);
      },
    }),
  });
}
