import type { IRetryPolicy } from '@microsoft/signalr';

/**
 * Waits before the automatic reconnect attempts; after the last one fails the
 * connection closes and the steady retry takes over.
 */
export const reconnectDelaysMs: readonly number[] = [0, 1_000, 3_000, 5_000, 10_000];

/**
 * True when the hub's refusal is about the token. The SignalR client words a
 * 401 so when the answer has no body; with one (the service's error record) it
 * passes the body on instead, and only the error code tells.
 */
export function isUnauthorizedError(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  const { message } = error;
  return message.includes('Unauthorized') || message.includes("Status code '401'") || message.includes('"code":"auth.authentication_required"');
}

/**
 * The reconnect delays, except that a reconnect the service refuses as
 * unauthorized (a token this page still thinks valid: clock skew, revocation)
 * stops retrying with the same token at once and says so.
 */
export function reconnectPolicy(onRefused: () => void = () => {}): IRetryPolicy {
  return {
    nextRetryDelayInMilliseconds: ({ previousRetryCount, retryReason }) => {
      // The first reason is the lost transport; later ones are failed attempts.
      if (previousRetryCount > 0 && isUnauthorizedError(retryReason)) {
        onRefused();
        return null;
      }
      return reconnectDelaysMs[previousRetryCount] ?? null;
    },
  };
}
