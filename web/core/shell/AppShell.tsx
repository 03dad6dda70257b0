import { Suspense, useEffect, useState } from 'react';
import {
  checkForAppUpdate,
  clearLaunchParams,
  getCurrentDeepLinks,
  installAppUpdate,
  isDesktopRuntime,
  listenDeepLinks,
  listenTrayAction,
  listenUpdaterProgress,
  pickDeepLinkTarget,
  readLaunchParams,
  syncTrayMenuState,
} from '../bridge';
import { translate, useDocumentLanguage, useResolvedLocale } from '../i18n';
import { relabelNotificationActions, setNotificationActionHandler } from '../notifications/actions';
import { AuthPage } from '../screens/AuthPage';
import { registerPushToTalk } from '../services';
import { followSessionEndInOtherTabs, shareSessionRenewals, useAuthStore } from '../session';
import { startFirstRequests, toast, usePresenceStore } from '../stores';
import { DesktopTitlebar } from './DesktopTitlebar';
import { ExternalLinkModal } from './ExternalLinkModal';
import { ConnectionBanner, loadSignedInScreens, openNotificationTargetLater, signedInScreensLoaded, WorkspacePage } from './signedInScreens';
import { createLaunchActions, handleTrayAction } from './launchActions';
import { StartupUpdateScreen } from './StartupUpdateScreen';
import { ToastStack } from './ToastStack';
import { LiveAnnouncer } from '../ui/announcer';
import { checkingGateState, openGateState, startUpdateGateAttempt, updateGateReducer, type StartupUpdateState } from './updateGate';

/** The top of the client: the update gate, sign-in or the workspace, and the frame around them. */
export function AppShell() {
  const isAuthenticated = useAuthStore((state) => state.isAuthenticated);
  const presencePreference = usePresenceStore((state) => state.preference);
  const [desktop] = useState(isDesktopRuntime);
  const [gate, setGate] = useState<StartupUpdateState>(() => (desktop ? checkingGateState() : openGateState));
  const [attempt, setAttempt] = useState(0);
  const [actions] = useState(createLaunchActions);
  // The signed-in screens are drawn once their chunk is in (or its load failed, and they try again):
  // a screen that suspended would be shown 300 ms after its empty fallback at the earliest.
  const [signedInReady, setSignedInReady] = useState(signedInScreensLoaded);
  useDocumentLanguage();

  // 1. The session of the last visit; a session another tab renews or ends is renewed or ended here too.
  useEffect(() => {
    useAuthStore.getState().initFromStorage();
    const stopRenewals = shareSessionRenewals();
    const stopEnds = followSessionEndInOtherTabs();
    return () => {
      stopRenewals();
      stopEnds();
    };
  }, []);

  // The workspace's chunk and its first requests start while the update gate is still deciding.
  useEffect(() => {
    if (!isAuthenticated) return undefined;
    startFirstRequests();
    let current = true;
    loadSignedInScreens()
      .catch((error: unknown) => console.warn('[app] workspace load failed', error))
      .finally(() => {
        if (current) setSignedInReady(true);
      });
    return () => {
      current = false;
    };
  }, [isAuthenticated]);

  // 2. The tray menu follows the signed-in state, the presence and the interface language.
  const locale = useResolvedLocale();
  useEffect(() => {
    syncTrayMenuState(isAuthenticated, presencePreference, locale).catch((error: unknown) => {
      console.warn('[app] tray menu sync failed', error);
    });
  }, [isAuthenticated, presencePreference, locale]);
  // The desktop notification's "open" action keeps the title it was registered with.
  useEffect(() => {
    relabelNotificationActions(locale).catch(() => undefined);
  }, [locale]);

  // 3. The update gate, once per attempt.
  useEffect(
    () =>
      startUpdateGateAttempt({
        isDesktop: desktop,
        check: checkForAppUpdate,
        install: installAppUpdate,
        listenProgress: listenUpdaterProgress,
        dispatch: (action) => setGate((state) => updateGateReducer(state, action)),
      }),
    [desktop, attempt],
  );

  // 4. Codes in the start address.
  useEffect(() => {
    const target = readLaunchParams();
    if (!target.handoffCode && !target.inviteCode) return;
    clearLaunchParams();
    if (target.handoffCode) void actions.completeHandoff(target.handoffCode, target.inviteCode);
    else if (target.inviteCode) actions.setPendingInvite(target.inviteCode);
  }, [actions]);

  // 5. An invite kept until someone is signed in.
  useEffect(() => {
    if (!isAuthenticated) return;
    const code = actions.takePendingInvite();
    if (code) void actions.acceptInvite(code);
  }, [isAuthenticated, actions]);

  // 6. Deep links: those that arrive while the page runs, then the one the program started with.
  useEffect(() => {
    if (!desktop) return undefined;
    let current = true;
    let remove: (() => void) | null = null;
    const act = (urls: readonly unknown[] | null) => {
      if (current) void actions.actOnTarget(pickDeepLinkTarget(urls));
    };
    const bootstrap = async () => {
      const remover = await listenDeepLinks((urls) => act(urls));
      if (!current) {
        remover();
        return;
      }
      remove = remover;
      act(await getCurrentDeepLinks());
    };
    bootstrap().catch((error: unknown) => {
      if (!current) return;
      console.warn('[app] deep link bootstrap failed', error);
      toast.error(translate('app.updater.deepLinkFailed'));
    });
    return () => {
      current = false;
      remove?.();
    };
  }, [desktop, actions]);

  // 7. The tray's log-out and presence items.
  useEffect(() => {
    if (!desktop) return undefined;
    let current = true;
    let remove: (() => void) | null = null;
    listenTrayAction((payload) => {
      if (current) void handleTrayAction(payload);
    }).then(
      (remover) => {
        if (current) remove = remover;
        else remover();
      },
      (error: unknown) => console.warn('[app] tray action listener failed', error),
    );
    return () => {
      current = false;
      remove?.();
    };
  }, [desktop]);

  // 8. Clicks on desktop notifications, while signed in.
  useEffect(() => {
    if (!isAuthenticated) return undefined;
    return setNotificationActionHandler(openNotificationTargetLater);
  }, [isAuthenticated]);

  // 9. Push-to-talk, while signed in. The voice engine binds the registration
  // when the signed-in chunk loads, which may be after this runs.
  useEffect(() => {
    if (!isAuthenticated) return undefined;
    let current = true;
    let release: (() => void) | null = null;
    loadSignedInScreens()
      .then(() => (current ? registerPushToTalk() : null))
      .then(
        (remover) => {
          if (!remover) return;
          if (current) release = remover;
          else remover();
        },
        (error: unknown) => console.warn('[app] push-to-talk registration failed', error),
      );
    return () => {
      current = false;
      release?.();
    };
  }, [isAuthenticated]);

  const gateOpen = gate.phase === 'idle';
  const skip = () => setGate(openGateState);

  return (
    <div className="app-shell">
      <DesktopTitlebar />
      {isAuthenticated && signedInReady ? (
        <Suspense fallback={null}>
          <ConnectionBanner />
        </Suspense>
      ) : null}
      <main className={isAuthenticated ? 'app-stage' : 'login-stage'}>
        {gateOpen ? (
          isAuthenticated ? (
            signedInReady ? (
              <Suspense fallback={null}>
                <WorkspacePage />
              </Suspense>
            ) : null
          ) : (
            <AuthPage />
          )
        ) : (
          <StartupUpdateScreen
            state={gate}
            onRetry={gate.phase === 'error' ? () => setAttempt((value) => value + 1) : undefined}
            onSkip={gate.phase === 'checking' || gate.phase === 'error' ? skip : undefined}
          />
        )}
      </main>
      <ExternalLinkModal />
      <ToastStack />
      <LiveAnnouncer />
    </div>
  );
}
