import { create } from 'zustand';
import type { ConversationSummary, Message, MessageReaction } from '../records';
import { registerSessionReset } from '../session/resetRegistry';
import { byId, keepOldFields, listOf, mapValues, mapWhere, setKey, updateKey, type IdMap } from './collections';
import {
  applyAuthorProfile,
  authorFields,
  prependPage,
  replaceMessage,
  withoutDeleted,
  withReactions,
  type AuthorProfileChanges,
} from './messageLists';
import { MessageLedger } from './messageLedger';

export interface ConversationStoreFields {
  /** The conversation open in the conversation panel. */
  activeConversationId: string | null;
  summaries: IdMap<ConversationSummary>;
  /** Loaded history per conversation, oldest first. */
  messages: IdMap<Message[]>;
  hasMore: IdMap<boolean>;
  oldestId: IdMap<string | null>;
  loading: IdMap<boolean>;
}

interface ConversationStoreActions {
  setActiveConversation: (conversationId: string | null) => void;
  setConversationSummaries: (summaries: ConversationSummary[]) => void;
  upsertConversationSummary: (summary: ConversationSummary) => void;
  setMessages: (conversationId: string, messages: Message[], hasMore: boolean, oldestId: string | null) => void;
  prependMessages: (conversationId: string, messages: Message[], hasMore: boolean, oldestId: string | null) => void;
  /** Whether the message is new here: false for one already listed or deleted. */
  appendMessage: (message: Message) => boolean;
  updateMessage: (message: Message) => void;
  setConversationMessageReactions: (conversationId: string, messageId: string, reactions: MessageReaction[]) => void;
  updateUserProfile: (userId: string, changes: AuthorProfileChanges) => void;
  deleteMessage: (conversationId: string, messageId: string) => void;
  setLoading: (conversationId: string, loading: boolean) => void;
  reset: () => void;
}

export type ConversationState = ConversationStoreFields & ConversationStoreActions;

export function initialConversationFields(): ConversationStoreFields {
  return { activeConversationId: null, summaries: {}, messages: {}, hasMore: {}, oldestId: {}, loading: {} };
}

/**
 * The summary as the user's profile change reaches it: their member entry keeps
 * old values where the change has gaps, their last message takes the change.
 */
function applyProfileToSummary(summary: ConversationSummary, userId: string, changes: AuthorProfileChanges): ConversationSummary {
  const members = mapWhere(
    summary.members,
    (member) => member.userId === userId,
    (member) =>
      keepOldFields(member, {
        displayName: changes.authorDisplayName,
        avatarUrl: changes.authorAvatarUrl,
        username: changes.authorUsername,
      }),
  );
  const last = summary.lastMessage;
  const lastMessage = last && last.authorId === userId ? mergeLast(last, authorFields(changes)) : last;
  if (members === summary.members && lastMessage === last) return summary;
  return { ...summary, members, lastMessage };
}

function mergeLast<T extends object>(last: T, fields: AuthorProfileChanges): T {
  const entries = Object.entries(fields);
  if (entries.every(([key, value]) => (last as Record<string, unknown>)[key] === value)) return last;
  return { ...last, ...fields };
}

const ledger = new MessageLedger();

export const useConversationStore = create<ConversationState>()((set) => ({
  ...initialConversationFields(),

  setActiveConversation: (conversationId) => set({ activeConversationId: conversationId }),

  setConversationSummaries: (summaries) => set({ summaries: byId(summaries) }),

  upsertConversationSummary: (summary) => set((state) => ({ summaries: setKey(state.summaries, summary.id, summary) })),

  setMessages: (conversationId, messages, hasMore, oldestId) =>
    set((state) => ({
      messages: setKey(state.messages, conversationId, ledger.settleAll(messages)),
      hasMore: setKey(state.hasMore, conversationId, hasMore),
      oldestId: setKey(state.oldestId, conversationId, oldestId),
    })),

  prependMessages: (conversationId, page, hasMore, oldestId) =>
    set((state) => {
      const stored = listOf(state.messages, conversationId);
      const merged = prependPage(stored, ledger.settleAll(page));
      return {
        messages:
          merged === stored && Object.hasOwn(state.messages, conversationId)
            ? state.messages
            : setKey(state.messages, conversationId, merged),
        hasMore: setKey(state.hasMore, conversationId, hasMore),
        oldestId: setKey(state.oldestId, conversationId, oldestId),
      };
    }),

  appendMessage: (message) => {
    let isNew = false;
    set((state) => {
      const conversationId = message.conversationId;
      if (!conversationId) return state;
      const stored = listOf(state.messages, conversationId);
      const settled = ledger.settle(message);
      if (!settled || stored.some((listed) => listed.id === message.id)) return state;
      isNew = true;
      return { messages: setKey(state.messages, conversationId, [...stored, settled]) };
    });
    return isNew;
  },

  updateMessage: (message) =>
    set((state) => {
      if (!message.conversationId || ledger.isDeleted(message)) return state;
      // An edit of a message not listed yet is applied when the message comes.
      ledger.noteEdit(message);
      const messages = updateKey(state.messages, message.conversationId, (list) => replaceMessage(list, message));
      return messages === state.messages ? state : { messages };
    }),

  setConversationMessageReactions: (conversationId, messageId, reactions) =>
    set((state) => {
      const messages = updateKey(state.messages, conversationId, (list) => withReactions(list, messageId, reactions));
      return messages === state.messages ? state : { messages };
    }),

  updateUserProfile: (userId, changes) =>
    set((state) => {
      const summaries = mapValues(state.summaries, (summary) => applyProfileToSummary(summary, userId, changes));
      const messages = mapValues(state.messages, (list) => applyAuthorProfile(list, userId, changes));
      if (summaries === state.summaries && messages === state.messages) return state;
      return { summaries, messages };
    }),

  deleteMessage: (conversationId, messageId) =>
    set((state) => {
      ledger.markDeleted(conversationId, messageId);
      const messages = updateKey(state.messages, conversationId, (list) => withoutDeleted(list, messageId));
      return messages === state.messages ? state : { messages };
    }),

  setLoading: (conversationId, loading) =>
    set((state) =>
      (state.loading[conversationId] ?? false) === loading ? state : { loading: setKey(state.loading, conversationId, loading) },
    ),

  reset: () => {
    ledger.forget();
    set(initialConversationFields());
  },
}));

registerSessionReset('conversations', () => useConversationStore.getState().reset());
