import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// The hub manager plugs itself into the core's late-bound services when loaded.
import '../chat';
// The voice engine binds its join, leave and resume operations the same way.
import '../voice';
import { initDesktopNotifications } from './notifications/desktop';
import { AppShell } from './shell/AppShell';
import { installBrowserGuards } from './shell/browserGuards';

installBrowserGuards();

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
