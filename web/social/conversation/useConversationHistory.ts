// Opening a conversation (hub group, read marks, summary and newest page) and
// loading older pages. Answers for a conversation no longer shown are dropped.
import { useCallback, useEffect } from 'react';
import { conversationApi, notificationApi } from '../../core/api';
import { translate } from '../../core/i18n';
import type { Message } from '../../core/records';
import { refreshConversationVoiceParticipants } from '../../core/services';
import { toast, useConversationStore, useNotificationStore } from '../../core/stores';
import { joinConversation, leaveConversation } from '../../chat';
import { mergeNewestPage } from './historyMerge';

const noMessages: Message[] = [];
const store = useConversationStore;

interface ConversationHistory {
  messages: Message[];
  hasMore: boolean;
  loading: boolean;
  loadOlder: () => Promise<void>;
}

export function useConversationHistory(conversationId: string | null): ConversationHistory {
  const messages = useConversationStore((state) => (conversationId ? (state.messages[conversationId] ?? noMessages) : noMessages));
  const hasMore = useConversationStore((state) => (conversationId ? (state.hasMore[conversationId] ?? false) : false));
  const loading = useConversationStore((state) => (conversationId ? (state.loading[conversationId] ?? false) : false));

  useEffect(() => {
    store.getState().setActiveConversation(conversationId);
    if (!conversationId) return;
    let live = true;
    void joinConversation(conversationId).catch(() => undefined);
    store.getState().setLoading(conversationId, true);
    useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
    void notificationApi.markConversationAsRead(conversationId).catch(() => undefined);
    Promise.all([conversationApi.getConversation(conversationId), conversationApi.getMessages(conversationId)])
      .then(([summary, page]) => {
        if (!live) return;
        const state = store.getState();
        state.upsertConversationSummary(summary);
        const kept = state.messages[conversationId] ?? noMessages;
        state.setMessages(conversationId, mergeNewestPage(kept, page.messages), page.hasMore, page.oldestId);
        void refreshConversationVoiceParticipants(conversationId);
      })
      .catch(() => {
        if (live) toast.error(translate('social.conversationCenter.historyLoadFailed'));
      })
      .finally(() => {
        if (live) store.getState().setLoading(conversationId, false);
      });
    return () => {
      live = false;
      void leaveConversation(conversationId).catch(() => undefined);
      if (store.getState().activeConversationId === conversationId) store.getState().setActiveConversation(null);
    };
  }, [conversationId]);

  const loadOlder = useCallback(async () => {
    if (!conversationId) return;
    const state = store.getState();
    const oldestId = state.oldestId[conversationId] ?? null;
    if (state.loading[conversationId] || !state.hasMore[conversationId] || !oldestId) return;
    state.setLoading(conversationId, true);
    try {
      const page = await conversationApi.getMessages(conversationId, oldestId);
      store.getState().prependMessages(conversationId, page.messages, page.hasMore, page.oldestId);
    } catch {
      toast.error(translate('social.conversationCenter.olderMessagesLoadFailed'));
    } finally {
      store.getState().setLoading(conversationId, false);
    }
  }, [conversationId]);

  return { messages, hasMore, loading, loadOlder };
}
