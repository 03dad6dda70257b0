// How a send ends, for every composer (a channel's, a conversation's). A send
// that got no answer (the connection was cut) may still have been posted: it
// is not reported as failed. Its text stays in the composer, marked as
// unconfirmed, and when the catch-up after the reconnect finds the user's own
// message with that text, the kept text is dropped instead of being offered
// for a second send. When the catch-up finds no such message, the send never
// reached the service: the text stays, marked as not sent, and one press sends
// it. A send the service answered with an error failed.
import { isAxiosError } from 'axios';
import { create } from 'zustand';
import { getApiErrorMessage, translate, type DictionaryKey } from '../../core/i18n';
import type { Message } from '../../core/records';
import { registerSessionReset } from '../../core/session';
import { toast } from '../../core/stores';
import { useComposerDraftStore } from './draftStore';

interface UnconfirmedSendState {
  /** The stored content of the unconfirmed send, by draft place. */
  kept: Readonly<Record<string, string>>;
  /** Counts, by draft place, the unconfirmed sends found posted. */
  confirmed: Readonly<Record<string, number>>;
  /** The content of a send the catch-up showed was never posted, by draft place. */
  notSent: Readonly<Record<string, string>>;
  /** When each kept send went unanswered, in the order of `unansweredCount`. */
  keptAt: Readonly<Record<string, number>>;
  sendUnanswered: (place: string, content: string) => void;
  /** A catch-up that began after the send found no trace of it. */
  notPosted: (place: string) => void;
  /** The user sent again or cleared the text: nothing is waited for any more. */
  sendSettled: (place: string) => void;
  postedFound: (place: string) => void;
  reset: () => void;
}

function without(record: Readonly<Record<string, string>>, place: string): Record<string, string> {
  const next = { ...record };
  delete next[place];
  return next;
}

// Orders unanswered sends against the catch-ups: only a catch-up begun after a send can tell it was never posted.
let unanswered = 0;

/** How many sends have gone unanswered on this page so far. */
export function unansweredCount(): number {
  return unanswered;
}

export const useUnconfirmedSendStore = create<UnconfirmedSendState>()((set) => ({
  kept: {},
  confirmed: {},
  notSent: {},
  keptAt: {},
  sendUnanswered: (place, content) => {
    unanswered += 1;
    const at = unanswered;
    set((state) => ({ kept: { ...state.kept, [place]: content }, keptAt: { ...state.keptAt, [place]: at }, notSent: without(state.notSent, place) }));
  },
  notPosted: (place) =>
    set((state) => {
      const content = state.kept[place];
      if (content === undefined) return state;
      return { kept: without(state.kept, place), notSent: { ...state.notSent, [place]: content } };
    }),
  sendSettled: (place) =>
    set((state) => (place in state.kept || place in state.notSent ? { kept: without(state.kept, place), notSent: without(state.notSent, place) } : state)),
  postedFound: (place) =>
    set((state) => ({ kept: without(state.kept, place), confirmed: { ...state.confirmed, [place]: (state.confirmed[place] ?? 0) + 1 } })),
  reset: () => set({ kept: {}, confirmed: {}, notSent: {}, keptAt: {} }),
}));

registerSessionReset('unconfirmedSends', () => useUnconfirmedSendStore.getState().reset());

/** No answer at all: the request may have reached the service. */
function isUnansweredSend(error: unknown): boolean {
  return isAxiosError(error) && !error.response;
}

interface FailedSendOptions {
  /** The text shown when the answer names no error of its own. */
  fallbackKey: DictionaryKey;
  /** False where the message itself was never sent (a failed upload, a command). */
  mayBePosted?: boolean;
}

/** The send was answered: nothing of an earlier unconfirmed send is waited for. */
export function sendAnswered(place: string): void {
  useUnconfirmedSendStore.getState().sendSettled(place);
}

/** A send that threw: kept as unconfirmed when it got no answer, otherwise reported failed. */
export function sendFailed(place: string, content: string, error: unknown, options: FailedSendOptions): void {
  if (options.mayBePosted !== false && isUnansweredSend(error)) {
    useUnconfirmedSendStore.getState().sendUnanswered(place, content);
    toast.info(translate('chat.sendUnconfirmed'));
    return;
  }
  toast.error(getApiErrorMessage(error, options.fallbackKey));
}

/**
 * A catch-up of the place has run to its end, begun when `unansweredAtStart`
 * sends had gone unanswered, with `fresh` the messages it holds from after the
 * connection was lost. A kept send among them was posted; one older than the
 * catch-up and not among them never reached the service.
 */
export function catchUpFinished(place: string, fresh: readonly Message[], ownUserId: string | undefined, unansweredAtStart: number): void {
  const state = useUnconfirmedSendStore.getState();
  const kept = state.kept[place];
  if (kept === undefined) return;
  const posted = fresh.find((message) => message.authorId === ownUserId && message.content.trim() === kept);
  if (posted) {
    messageFoundAfterReconnect(place, posted, ownUserId);
    return;
  }
  if ((state.keptAt[place] ?? Number.POSITIVE_INFINITY) <= unansweredAtStart) state.notPosted(place);
}

/** A message the catch-up found: when it is the user's unconfirmed send of that place, the kept text goes. */
export function messageFoundAfterReconnect(place: string, message: Message, ownUserId: string | undefined): void {
  const kept = useUnconfirmedSendStore.getState().kept[place];
  if (kept === undefined || !ownUserId || message.authorId !== ownUserId || message.content.trim() !== kept) return;
  const drafts = useComposerDraftStore.getState();
  if ((drafts.drafts[place] ?? '').trim() === kept) drafts.draftSent(place);
  useUnconfirmedSendStore.getState().postedFound(place);
}
