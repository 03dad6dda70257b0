import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// The hub manager plugs itself into the core's late-bound services when loaded.
import '../chat';
import { initDesktopNotifications } from './notifications/desktop';
import { AppShell } from './shell/AppShell';
import { installBrowserGuards } from './shell/browserGuards';
import { setSignedInBindings } from './shell/signedInScreens';

installBrowserGuards();

// Loaded with the workspace, before it shows: the voice engine binds its join,
// leave and resume operations the same way.
setSignedInBindings(() => import('../voice'));

initDesktopNotifications().catch((error: unknown) => {
  console.warn('[notifications] bootstrap failed', error);
});

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppShell />
    </StrictMode>,
  );
}
