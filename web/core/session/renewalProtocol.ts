// What the pages and the renewal worker say to each other.

export const renewalChannelName = 'quorvel.session.renewed';

export interface RenewalRequest {
  kind: 'renew';
  url: string;
  token: string;
}

/** What the service answered a renewal: its status (null when it could not be reached) and the JSON body. */
export interface RelayedAnswer {
  status: number | null;
  body: unknown;
}

/** Told to every tab when a renewal succeeded. */
export interface RenewedNotice {
  kind: 'renewed';
  spentToken: string;
  answer: unknown;
}

export const unreachable: RelayedAnswer = { status: null, body: null };
