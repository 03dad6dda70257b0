// Sending from the conversation panel. The first message to a draft contact
// creates the direct conversation, selects it and reloads the friends overview
// before it is sent. There is no optimistic row: the answer is added, once. A
// send that gets no answer ends as the channel composer's does (unconfirmed,
// until the catch-up after the reconnect finds it).
import { isAxiosError } from 'axios';
import { useRef, useState } from 'react';
import { conversationDraftPlace, sendAnswered, sendFailed } from '../../chat';
import { conversationApi, type ConversationMessageBody } from '../../core/api';
import type { LinkPreview } from '../../core/records';
import { useConversationStore } from '../../core/stores';
import type { DirectContact } from '../contacts';

interface ConversationSendOptions {
  conversationId: string | null;
  draftContact: DirectContact | null;
  canSend: boolean;
  onSelectConversation: (conversationId: string) => void;
  onRefreshOverview: () => Promise<unknown>;
  /** Puts the text back when the composer is still empty. */
  restoreText: (text: string) => void;
}

/** The composer's link preview at the moment of sending. */
interface SentLinkPreview {
  preview: LinkPreview | null;
  dismissed: boolean;
}

export function useConversationSend(options: ConversationSendOptions) {
  const [sending, setSending] = useState(0);
  const inFlight = useRef(0);

  const send = async (rawText: string, link: SentLinkPreview = { preview: null, dismissed: false }): Promise<boolean> => {
    const text = rawText.trim();
    if (!text || !options.canSend || inFlight.current > 0) return false;
    inFlight.current += 1;
    setSending(inFlight.current);
    // Set once the message itself is on its way (the conversation exists).
    let sendingTo: string | null = null;
    try {
      let id = options.conversationId;
      if (!id && options.draftContact) {
        const summary = await conversationApi.createDirectConversation(options.draftContact.userId);
        useConversationStore.getState().upsertConversationSummary(summary);
        options.onSelectConversation(summary.id);
        await options.onRefreshOverview();
        id = summary.id;
      }
      if (!id) return false;
      const body: ConversationMessageBody = { content: text };
      if (link.preview && !link.dismissed) body.linkPreview = link.preview;
      if (link.dismissed) body.suppressLinkPreview = true;
      sendingTo = id;
      const message = await conversationApi.sendMessage(id, body);
      useConversationStore.getState().appendMessage(message);
      sendAnswered(conversationDraftPlace(id));
      return true;
    } catch (error) {
      if (isAxiosError(error) && error.response?.status === 403) void options.onRefreshOverview().catch(() => undefined);
      options.restoreText(text);
      // Before the message left (creating the conversation failed) it is a plain failure.
      sendFailed(conversationDraftPlace(sendingTo ?? ''), text, error, { fallbackKey: 'chat.sendFailed', mayBePosted: sendingTo !== null });
      return false;
    } finally {
      inFlight.current = Math.max(0, inFlight.current - 1);
      setSending(inFlight.current);
    }
  };

  return { sending: sending > 0, send };
}
