// Unsent drafts by place (a channel, or a conversation), so switching away and
// back finds the text where it was. Kept as stored content, with mention
// tokens, and emptied with the session.
import { create } from 'zustand';
import { registerSessionReset } from '../../core/session';

interface ComposerDraftState {
  drafts: Readonly<Record<string, string>>;
  draftChanged: (place: string, content: string) => void;
  draftSent: (place: string) => void;
  reset: () => void;
}

export const useComposerDraftStore = create<ComposerDraftState>()((set) => ({
  drafts: {},
  draftChanged: (place, content) =>
    set((state) => {
      if ((state.drafts[place] ?? '') === content) return state;
      const drafts = { ...state.drafts };
      if (content === '') delete drafts[place];
      else drafts[place] = content;
      return { drafts };
    }),
  draftSent: (place) =>
    set((state) => {
      if (!(place in state.drafts)) return state;
      const drafts = { ...state.drafts };
      delete drafts[place];
      return { drafts };
    }),
  reset: () => set({ drafts: {} }),
}));

registerSessionReset('composerDrafts', () => useComposerDraftStore.getState().reset());

/** The draft stored for a place, read once (the composer owns it while shown). */
export function storedDraft(place: string): string {
  return useComposerDraftStore.getState().drafts[place] ?? '';
}

/** The draft place of a text channel; a conversation uses `conversationDraftPlace`. */
export const channelDraftPlace = (channelId: string) => `channel:${channelId}`;
export const conversationDraftPlace = (conversationId: string) => `conversation:${conversationId}`;
