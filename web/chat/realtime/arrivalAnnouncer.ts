// New messages from others in the place on screen, read out as they come:
// who wrote and what. Called where the hub's new messages enter, so a history
// page, a jump or a reconnect's catch-up is never read again. A burst is
// bounded: the first few are read, the rest summed up in one line once the
// burst is over.
import { labelText } from '../../core/format';
import { translate } from '../../core/i18n';
import type { Message } from '../../core/records';
import { registerSessionReset, useAuthStore } from '../../core/session';
import { useConversationStore, useReadStateStore, useServerStore, useWorkspaceStore } from '../../core/stores';
import { announce, clearAnnouncements } from '../../core/ui/announcer';
import { decodeMentions } from '../mentions/mentionCodec';
import { messagePreview } from '../tools/messagePreview';

/** Messages read out one by one in a burst; the rest are counted. */
const announcedPerBurst = 3;
/** A burst lasts until this long passes without a message. */
export const burstQuietMs = 2_000;

let burst = { read: 0, skipped: 0, timer: null as ReturnType<typeof setTimeout> | null };

function endBurst() {
  if (burst.skipped > 0) announce(translate('chat.announce.more', { count: burst.skipped }));
  burst = { read: 0, skipped: 0, timer: null };
}

// Signing out ends a burst unsaid and takes what was read off the page.
registerSessionReset('arrivals', () => {
  if (burst.timer) clearTimeout(burst.timer);
  burst = { read: 0, skipped: 0, timer: null };
  clearAnnouncements();
});

/** "Author: text", mentions as their names, the author's name cleaned as everywhere. */
function arrivalText(message: Message): string {
  const server = useServerStore.getState();
  const serverId = message.channelId ? server.activeServerId : null;
  const shown = serverId ? decodeMentions(message.content, server.members[serverId] ?? [], server.roles[serverId] ?? []).value : message.content;
  const text = labelText(messagePreview({ content: shown, attachments: message.attachments }, 200));
  return translate('chat.announce.message', { author: labelText(message.authorDisplayName), text });
}

function isOnScreen(message: Message): boolean {
  if (message.channelId) return useReadStateStore.getState().viewportChannelId === message.channelId;
  if (!message.conversationId || useWorkspaceStore.getState().activeWorkspace !== 'friends') return false;
  return useConversationStore.getState().activeConversationId === message.conversationId;
}

/** Reads a message that just came in, if someone else wrote it where the user is looking. */
export function announceArrival(message: Message): void {
  if (message.isDeleted || message.authorId === useAuthStore.getState().user?.id || !isOnScreen(message)) return;
  if (burst.timer) clearTimeout(burst.timer);
  burst.timer = setTimeout(endBurst, burstQuietMs);
  if (burst.read >= announcedPerBurst) {
    burst.skipped += 1;
    return;
  }
  burst.read += 1;
  announce(arrivalText(message));
}
