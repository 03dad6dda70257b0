// The top of the web client and the frame around every screen.
export { AppShell } from './AppShell';
export { DesktopTitlebar, dragThresholdPx } from './DesktopTitlebar';
export { ExternalLinkModal } from './ExternalLinkModal';
export { getLinkHost, isHttpUrl, requestExternalLinkOpen } from './externalLinks';
export { installBrowserGuards, isGuardedKey } from './browserGuards';
export { createLaunchActions, handleTrayAction, openInvitedServer, type LaunchActions, type LaunchTarget } from './launchActions';
export { StartupUpdateScreen, type StartupUpdateScreenProps } from './StartupUpdateScreen';
export { ToastStack } from './ToastStack';
export {
  applyUpdateProgress,
  checkingGateState,
  formatByteSize,
  getUpdateErrorMessage,
  openGateState,
  startUpdateGateAttempt,
  startupSafetyTimeoutMs,
  updateGateReducer,
  type StartupUpdateInfo,
  type StartupUpdatePhase,
  type StartupUpdateProgress,
  type StartupUpdateState,
  type UpdateGateAction,
} from './updateGate';
