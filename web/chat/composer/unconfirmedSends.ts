// How a send ends, for every composer (a channel's, a conversation's). A send
// that got no answer (the connection was cut) may still have been posted: it
// is not reported as failed. Its text stays in the composer, marked as
// unconfirmed, and when the catch-up after the reconnect finds the user's own
// message with that text, the kept text is dropped instead of being offered
// for a second send. A send the service answered with an error failed.
import { isAxiosError } from 'axios';
import { create } from 'zustand';
import { getApiErrorMessage, translate, type DictionaryKey } from '../../core/i18n';
import type { Message } from '../../core/records';
import { registerSessionReset } from '../../core/session';
import { toast } from '../../core/stores';
import { useComposerDraftStore } from './draftStore';

export interface UnconfirmedSendState {
  /** The stored content of the unconfirmed send, by draft place. */
  kept: Readonly<Record<string, string>>;
  /** Counts, by draft place, the unconfirmed sends found posted. */
  confirmed: Readonly<Record<string, number>>;
  sendUnanswered: (place: string, content: string) => void;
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

export const useUnconfirmedSendStore = create<UnconfirmedSendState>()((set) => ({
  kept: {},
  confirmed: {},
  sendUnanswered: (place, content) => set((state) => ({ kept: { ...state.kept, [place]: content } })),
  sendSettled: (place) => set((state) => (place in state.kept ? { kept: without(state.kept, place) } : state)),
  postedFound: (place) =>
    set((state) => ({ kept: without(state.kept, place), confirmed: { ...state.confirmed, [place]: (state.confirmed[place] ?? 0) + 1 } })),
  reset: () => set({ kept: {}, confirmed: {} }),
}));

registerSessionReset('unconfirmedSends', () => useUnconfirmedSendStore.getState().reset());

/** No answer at all: the request may have reached the service. */
export function isUnansweredSend(error: unknown): boolean {
  return isAxiosError(error) && !error.response;
}

export interface FailedSendOptions {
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

/** A message the catch-up found: when it is the user's unconfirmed send of that place, the kept text goes. */
export function messageFoundAfterReconnect(place: string, message: Message, ownUserId: string | undefined): void {
  const kept = useUnconfirmedSendStore.getState().kept[place];
  if (kept === undefined || !ownUserId || message.authorId !== ownUserId || message.content.trim() !== kept) return;
  const drafts = useComposerDraftStore.getState();
  if ((drafts.drafts[place] ?? '').trim() === kept) drafts.draftSent(place);
  useUnconfirmedSendStore.getState().postedFound(place);
}
