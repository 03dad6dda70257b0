// A stand-in for the desktop runtime in a plain browser page that finds an
// update at start-up and is still installing it: the update gate stays on its
// progress screen. Put into the page with `addInitScript` before the client loads.
export function fakeUpdatingRuntime(): void {
  let nextCallback = 1;
  Object.defineProperty(window, '__QUORVEL__', {
    value: Object.freeze({
      windowLabel: 'main',
      transformCallback: () => nextCallback++,
      unregisterCallback: () => {},
      Channel: class {},
      invoke: (cmd: string) => {
        if (cmd === 'check_for_app_update') return Promise.resolve({ version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null });
        // The download never ends.
        if (cmd === 'install_app_update') return new Promise(() => {});
        if (cmd === 'plugin:event|listen') return Promise.resolve(nextCallback++);
        return Promise.resolve(null);
      },
    }),
  });
}
