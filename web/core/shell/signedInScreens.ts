// The signed-in half of the client (workspace, hub, voice, administration) is a
// chunk of its own, so the script the sign-in screen waits for holds only what
// it shows. The boot names the modules that must be bound before the workspace
// shows (the hub manager and the voice engine plug into the late-bound services).
import { createElement, lazy, type ComponentType } from 'react';
import type { NotificationTarget } from '../notifications/records';

type SignedInModule = typeof import('../../workspace/signedIn');

let bindings: () => Promise<unknown> = async () => {};
let loading: Promise<SignedInModule> | null = null;
let loaded: SignedInModule | null = null;

const signedInLoadedMark = 'quorvel:signed-in-loaded';

/** Whether the signed-in screens are in, so they draw without suspending. */
export function signedInScreensLoaded(): boolean {
  return loaded !== null;
}

export function setSignedInBindings(load: () => Promise<unknown>): void {
  bindings = load;
}

/** Starts loading the signed-in screens once; a failed load is tried again next time. */
export function loadSignedInScreens(): Promise<SignedInModule> {
  // The bindings' chunks and the workspace's load side by side; both are in before it shows.
  loading ??= Promise.all([bindings(), import('../../workspace/signedIn')])
    .then(([, module]) => {
      // The benchmarks read when the signed-in half was in (resource timing leaves the shell's own scheme out).
      performance.mark(signedInLoadedMark);
      return (loaded = module);
    })
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

/**
 * Opens what a desktop notification is about with the workspace's own
 * navigation, the one the notification centre uses; a click that comes before
 * the signed-in screens are in loads them first.
 */
export function openNotificationTargetLater(target: NotificationTarget): Promise<void> {
  return loadSignedInScreens().then((module) => module.openNotificationTarget(target));
}

/** Forgets the bindings and the loaded chunk (tests). */
export function resetSignedInScreens(): void {
  bindings = async () => {};
  loading = null;
  loaded = null;
}

// Suspends only while the chunk is on its way: once loaded (the stored
// session starts loading it during the update gate) the screen draws at once.
// The shell draws them only once loaded: a screen that suspended is revealed no
// sooner than 300 ms after its fallback was committed (React's throttle).
function signedInScreen(pick: (module: SignedInModule) => ComponentType): ComponentType {
  const Lazy = lazy(() => loadSignedInScreens().then((module) => ({ default: pick(module) })));
  return function SignedInScreen() {
    return createElement(loaded ? pick(loaded) : Lazy);
  };
}

export const WorkspacePage = signedInScreen((module) => module.WorkspacePage);
export const ConnectionBanner = signedInScreen((module) => module.ConnectionBanner);
