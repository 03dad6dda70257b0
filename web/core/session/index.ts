export {
  clearSessionEndedNotice,
  clearStoredSession,
  currentSessionGeneration,
  getAccessToken,
  hasSessionEndedNotice,
  voiceResumeKey,
} from './storage';
export {
  defaultMinValiditySeconds,
  fetchWithAuth,
  forceLogout,
  getValidAccessToken,
  hubRestartMinValiditySeconds,
  refreshSession,
  renewSession,
  restRequestMinValiditySeconds,
  shareSessionRenewals,
  type RenewalOutcome,
} from './tokens';
export { storedUserDefaults, useAuthStore } from './authStore';
export { followSessionEndInOtherTabs } from './otherTabs';
export { registerSessionReset, resetSessionStores } from './resetRegistry';
export { registerBeforeSignOut } from './signOutHooks';
