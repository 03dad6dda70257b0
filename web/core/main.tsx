import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { initDesktopNotifications } from './notifications/desktop';
import { useAuthStore } from './session';
import { AppShell } from './shell/AppShell';
import { installBrowserGuards } from './shell/browserGuards';
import { loadFirstFaces } from './shell/firstFaces';
import { setSignedInBindings } from './shell/signedInScreens';

installBrowserGuards();
loadFirstFaces();

// Loaded with the workspace, before it shows: the hub manager and the voice
// engine plug themselves into the core's late-bound services when loaded.
setSignedInBindings(() => Promise.all([import('../chat/realtime'), import('../voice')]));

// A stored session is read before the first render, so that render is already
// the signed-in one: the workspace's chunk and first requests start from its
// effects instead of after a render of the sign-in screen.
useAuthStore.getState().initFromStorage();

// The "e2e" build lets a browser test read the page's own stores; any other
// build drops this line and the module with it.
if (import.meta.env.MODE === 'e2e') {
  (window as { __quorvelProbe?: () => Promise<unknown> }).__quorvelProbe = () => import('../workspace/testing/storeProbe');
}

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
