import type { Message } from '../../core/records';
import { useChannelMessageStore } from '../../core/stores';

/** Asks the message list to scroll to a pinned message or a search hit. */
export function jumpToMessage(message: Message, onClose: () => void): void {
  if (message.channelId) useChannelMessageStore.getState().queueJumpTarget({ channelId: message.channelId, messageId: message.id, source: 'reply' });
  onClose();
}
