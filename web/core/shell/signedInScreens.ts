// The signed-in half of the client (workspace, hub, voice, administration) is a
// chunk of its own, so the script the sign-in screen waits for holds only what
// it shows. The boot names the modules that must be bound before the workspace
// shows (the hub manager and the voice engine plug into the late-bound services).
import { lazy } from 'react';

type SignedInModule = typeof import('./signedIn');

let bindings: () => Promise<unknown> = async () => {};
let loading: Promise<SignedInModule> | null = null;

export function setSignedInBindings(load: () => Promise<unknown>): void {
  bindings = load;
}

/** Starts loading the signed-in screens once; a failed load is tried again next time. */
export function loadSignedInScreens(): Promise<SignedInModule> {
  loading ??= bindings()
    .then(() => import('./signedIn'))
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

export const WorkspacePage = lazy(() => loadSignedInScreens().then((module) => ({ default: module.WorkspacePage })));
export const ConnectionBanner = lazy(() => loadSignedInScreens().then((module) => ({ default: module.ConnectionBanner })));
