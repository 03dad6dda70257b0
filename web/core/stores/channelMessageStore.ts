import { create } from 'zustand';
import type { Message, MessageReaction } from '../records';
import { registerSessionReset } from '../session/resetRegistry';
import { listOf, mapValues, setKey, updateKey, type IdMap } from './collections';
import {
  applyAuthorProfile,
  authorFields,
  mergeMessage,
  prependPage,
  replaceMessage,
  withoutDeleted,
  withReactions,
  type AuthorProfileChanges,
} from './messageLists';
import { MessageLedger } from './messageLedger';

/** A message the message list should scroll to. */
export interface JumpTarget {
  /** Absent when the request comes from a pinned message or a search result. */
  serverId?: string;
  channelId: string;
  messageId: string;
  /** Pins and search results send `reply`. */
  source: 'notification' | 'reply';
}

export interface ChannelMessageStoreFields {
  /** Loaded history per channel, oldest first. */
  messages: IdMap<Message[]>;
  /** Older history exists on the server. */
  hasMore: IdMap<boolean>;
  /** Cursor for the next older page. */
  oldestId: IdMap<string | null>;
  /** A page is being loaded. */
  loading: IdMap<boolean>;
  /** The message the channel's composer replies to. */
  replyTargets: IdMap<Message | null>;
  pendingJumpTarget: JumpTarget | null;
  /** Shown highlighted after a jump. */
  highlightedMessageId: string | null;
  /** A jump is being prepared. */
  jumpLoading: boolean;
  /**
   * The channel's list holds a window of older history that does not reach the
   * newest message: live messages are not attached behind the gap, and the list
   * never counts as read to the bottom.
   */
  viewingOlder: IdMap<boolean>;
}

interface ChannelMessageStoreActions {
  setMessages: (channelId: string, messages: Message[], hasMore: boolean, oldestId: string | null) => void;
  /** An older page, oldest first; messages already listed are dropped from it. */
  prependMessages: (channelId: string, messages: Message[], hasMore: boolean, oldestId: string | null) => void;
  /** A live message; one whose id is listed already, or one for a list viewing older history, changes nothing. */
  /** Whether the message is new here: false for one already listed or deleted. One that comes while older history is viewed is new but listed only on the way back. */
  appendMessage: (message: Message) => boolean;
  updateMessage: (message: Message) => void;
  setMessageReactions: (channelId: string, messageId: string, reactions: MessageReaction[]) => void;
  updateAuthorProfile: (userId: string, changes: AuthorProfileChanges) => void;
  deleteMessage: (channelId: string, messageId: string) => void;
  setLoading: (channelId: string, loading: boolean) => void;
  setReplyTarget: (channelId: string, message: Message) => void;
  clearReplyTarget: (channelId: string) => void;
  queueJumpTarget: (target: JumpTarget) => void;
  clearPendingJumpTarget: () => void;
  setHighlightedMessageId: (messageId: string | null) => void;
  setJumpLoading: (loading: boolean) => void;
  setViewingOlder: (channelId: string, viewingOlder: boolean) => void;
  reset: () => void;
}

export type ChannelMessageState = ChannelMessageStoreFields & ChannelMessageStoreActions;

export function initialChannelMessageFields(): ChannelMessageStoreFields {
  return {
    messages: {},
    hasMore: {},
    oldestId: {},
    loading: {},
    replyTargets: {},
    pendingJumpTarget: null,
    highlightedMessageId: null,
    jumpLoading: false,
    viewingOlder: {},
  };
}

export function sameJumpTarget(a: JumpTarget | null, b: JumpTarget): boolean {
  return (
    !!a && a.serverId === b.serverId && a.channelId === b.channelId && a.messageId === b.messageId && a.source === b.source
  );
}

const ledger = new MessageLedger();

export const useChannelMessageStore = create<ChannelMessageState>()((set) => ({
  ...initialChannelMessageFields(),

  setMessages: (channelId, messages, hasMore, oldestId) =>
    set((state) => ({
      messages: setKey(state.messages, channelId, ledger.settleAll(messages)),
      hasMore: setKey(state.hasMore, channelId, hasMore),
      oldestId: setKey(state.oldestId, channelId, oldestId),
    })),

  prependMessages: (channelId, page, hasMore, oldestId) =>
    set((state) => {
      const stored = listOf(state.messages, channelId);
      const merged = prependPage(stored, ledger.settleAll(page));
      return {
        messages: merged === stored && Object.hasOwn(state.messages, channelId) ? state.messages : setKey(state.messages, channelId, merged),
        hasMore: setKey(state.hasMore, channelId, hasMore),
        oldestId: setKey(state.oldestId, channelId, oldestId),
      };
    }),

  appendMessage: (message) => {
    let isNew = false;
    set((state) => {
      const channelId = message.channelId;
      if (!channelId) return state;
      const stored = listOf(state.messages, channelId);
      if (stored.some((listed) => listed.id === message.id)) return state;
      if (state.viewingOlder[channelId]) {
        isNew = !ledger.isDeleted(message);
        return state;
      }
      const settled = ledger.settle(message);
      if (!settled) return state;
      isNew = true;
      return { messages: setKey(state.messages, channelId, [...stored, settled]) };
    });
    return isNew;
  },

  updateMessage: (message) =>
    set((state) => {
      if (!message.channelId || ledger.isDeleted(message)) return state;
      // An edit of a message not listed yet is applied when the message comes.
      ledger.noteEdit(message);
      const messages = updateKey(state.messages, message.channelId, (list) => replaceMessage(list, message));
      return messages === state.messages ? state : { messages };
    }),

  setMessageReactions: (channelId, messageId, reactions) =>
    set((state) => {
      const messages = updateKey(state.messages, channelId, (list) => withReactions(list, messageId, reactions));
      return messages === state.messages ? state : { messages };
    }),

  updateAuthorProfile: (userId, changes) =>
    set((state) => {
      const messages = mapValues(state.messages, (list) => applyAuthorProfile(list, userId, changes));
      const replyTargets = mapValues(state.replyTargets, (target) =>
        target && target.authorId === userId ? mergeMessage(target, authorFields(changes)) : target,
      );
      if (messages === state.messages && replyTargets === state.replyTargets) return state;
      return { messages, replyTargets };
    }),

  deleteMessage: (channelId, messageId) =>
    set((state) => {
      ledger.markDeleted(channelId, messageId);
      const messages = updateKey(state.messages, channelId, (list) => withoutDeleted(list, messageId));
      return messages === state.messages ? state : { messages };
    }),

  setLoading: (channelId, loading) =>
    set((state) => ((state.loading[channelId] ?? false) === loading ? state : { loading: setKey(state.loading, channelId, loading) })),

  setReplyTarget: (channelId, message) => set((state) => ({ replyTargets: setKey(state.replyTargets, channelId, message) })),

  clearReplyTarget: (channelId) => set((state) => ({ replyTargets: setKey(state.replyTargets, channelId, null) })),

  queueJumpTarget: (target) =>
    set((state) =>
      state.jumpLoading && sameJumpTarget(state.pendingJumpTarget, target)
        ? state
        : { pendingJumpTarget: target, jumpLoading: true },
    ),

  clearPendingJumpTarget: () => set((state) => (state.pendingJumpTarget === null ? state : { pendingJumpTarget: null })),

  setHighlightedMessageId: (messageId) =>
    set((state) => (state.highlightedMessageId === messageId ? state : { highlightedMessageId: messageId })),

  setJumpLoading: (loading) => set((state) => (state.jumpLoading === loading ? state : { jumpLoading: loading })),

  setViewingOlder: (channelId, viewingOlder) =>
    set((state) =>
      (state.viewingOlder[channelId] ?? false) === viewingOlder ? state : { viewingOlder: setKey(state.viewingOlder, channelId, viewingOlder) },
    ),

  reset: () => {
    ledger.forget();
    set(initialChannelMessageFields());
  },
}));

registerSessionReset('channelMessages', () => useChannelMessageStore.getState().reset());
