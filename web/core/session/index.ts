export {
  accessTokenKey,
  clearSessionEndedNotice,
  clearStoredSession,
  currentSessionGeneration,
  getAccessToken,
  getRefreshToken,
  hasSessionEndedNotice,
  readStoredToken,
  refreshTokenKey,
  storedSessionKeys,
  userKey,
  voiceResumeKey,
} from './storage';
export {
  decodeBase64Url,
  defaultMinValiditySeconds,
  fetchWithAuth,
  forceLogout,
  getValidAccessToken,
  hubRestartMinValiditySeconds,
  isTokenExpiring,
  jwtPayloadIndex,
  readTokenExpiry,
  refreshSession,
  renewSession,
  restRequestMinValiditySeconds,
  shareSessionRenewals,
  storeSession,
  withBearer,
  type FetchWithAuthOptions,
  type RenewalOutcome,
  type ValidTokenOptions,
} from './tokens';
export { storedUserDefaults, useAuthStore, type AuthState } from './authStore';
export { followSessionEndInOtherTabs } from './otherTabs';
export { registerSessionReset, resetSessionStores, sessionResetOrder, type SessionResetName } from './resetRegistry';
