// Keeps the push-to-talk shortcut registered with the shell's global-shortcut
// facility while a user is signed in, in step with the voice mode and the chosen
// shortcut. Registration runs are single flight: changes during a run cost one
// more pass, which reads the latest settings.
import { isDesktopRuntime } from '../core/bridge';
import { isGlobalShortcutRegistered, registerGlobalShortcut, unregisterGlobalShortcut, type GlobalShortcutMessage } from '../core/bridge/shortcuts';
import { translate } from '../core/i18n';
import { defaultPushToTalkShortcut, useSettingsStore } from '../core/settings/settingsStore';
import { handlePushToTalk } from './microphone';
import { voiceRuntime } from './runtime';

let registeredShortcut: string | null = null;
let runningRun: Promise<void> | null = null;
let rerun = false;
/** A registration is being kept (between `registerPushToTalk` and its cleanup). */
let active = false;

const warn = (error: unknown) => console.warn('[voice] push-to-talk failed', error);

function setStatus(...state: Parameters<ReturnType<typeof useSettingsStore.getState>['setPushToTalkRegistrationState']>): void {
  useSettingsStore.getState().setPushToTalkRegistrationState(...state);
}

/** A release whose message was lost must not keep the microphone open. */
function releasePress(): Promise<void> {
  return voiceRuntime.pushToTalkPressed ? handlePushToTalk(false) : Promise.resolve();
}

/** Forgets the registered shortcut, then unregisters it; a refused unregister is ignored. */
async function releasePushToTalkShortcut(): Promise<void> {
  const shortcut = registeredShortcut;
  if (!shortcut) return;
  registeredShortcut = null;
  try {
    await unregisterGlobalShortcut(shortcut);
  } catch {
    // the page forgets it either way
  }
}

function onShortcutMessage(message: GlobalShortcutMessage): void {
  const pressed = message.state === 'Pressed';
  if (pressed && !active) return;
  handlePushToTalk(pressed).catch(warn);
}

async function registrationPass(): Promise<void> {
  rerun = false;
  const settings = useSettingsStore.getState();
  const shortcut = settings.pushToTalkShortcut.trim();
  if (!active || settings.voiceActivationMode !== 'push-to-talk') {
    await releasePushToTalkShortcut();
    await handlePushToTalk(false);
    if (active) setStatus('idle');
    return;
  }
  if (!shortcut) {
    await releasePushToTalkShortcut();
    await handlePushToTalk(false);
    setStatus('error', translate('pushToTalk.shortcutRequired'));
    return;
  }
  if (shortcut === registeredShortcut) {
    setStatus('registered');
    return;
  }
  await releasePushToTalkShortcut();
  // The press state of the old shortcut means nothing for the new one.
  await releasePress();
  try {
    await registerGlobalShortcut(shortcut, onShortcutMessage);
    if (!(await isGlobalShortcutRegistered(shortcut))) throw new Error(`${shortcut} is not registered`);
  } catch (error) {
    console.warn('[voice] push-to-talk registration refused', error);
    registeredShortcut = null;
    await handlePushToTalk(false);
    if (active) setStatus('error', translate('pushToTalk.registerFailed'));
    return;
  }
  if (!active) {
    // Signed out while the facility answered: nothing may stay grabbed.
    await unregisterGlobalShortcut(shortcut).catch(() => undefined);
    return;
  }
  registeredShortcut = shortcut;
  setStatus('registered');
}

/** One registration run; never rejects (a refused facility call becomes the error status). */
export function syncPushToTalkRegistration(): Promise<void> {
  if (!isDesktopRuntime()) return Promise.resolve();
  if (runningRun) {
    rerun = true;
    return runningRun;
  }
  const run = (async () => {
    try {
      do {
        try {
          await registrationPass();
        } catch (error) {
          warn(error);
        }
      } while (rerun);
    } finally {
      runningRun = null;
    }
  })();
  runningRun = run;
  return run;
}

export async function resetPushToTalkShortcut(): Promise<void> {
  useSettingsStore.getState().setPushToTalkShortcut(defaultPushToTalkShortcut);
  await syncPushToTalkRegistration();
}

/** Keeps the registration in step until the returned cleanup runs; outside the shell it only reports that. */
export async function registerPushToTalk(): Promise<() => void> {
  if (!isDesktopRuntime()) {
    setStatus('unsupported', translate('pushToTalk.desktopOnly'));
    return () => setStatus('idle');
  }
  active = true;
  const unsubscribe = useSettingsStore.subscribe((state, previous) => {
    if (state.voiceActivationMode !== previous.voiceActivationMode || state.pushToTalkShortcut !== previous.pushToTalkShortcut) {
      void syncPushToTalkRegistration();
    }
  });
  // Key releases that happened while the page was not told (focus moved) are not trusted.
  const onFocus = () => {
    releasePress().catch(warn);
  };
  window.addEventListener('focus', onFocus);
  await syncPushToTalkRegistration();
  return () => {
    active = false;
    unsubscribe();
    window.removeEventListener('focus', onFocus);
    handlePushToTalk(false).catch(warn);
    void releasePushToTalkShortcut();
    setStatus('idle');
  };
}

/** Forgets the registration state (tests). */
export function resetPushToTalkState(): void {
  registeredShortcut = null;
  runningRun = null;
  rerun = false;
  active = false;
}
