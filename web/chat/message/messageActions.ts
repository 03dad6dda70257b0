// What the row's buttons do with the service and the store.
import { messageApi } from '../../core/api';
import { getApiErrorMessage, translate } from '../../core/i18n';
import type { Message } from '../../core/records';
import { toast, useChannelMessageStore } from '../../core/stores';
import { sendReport } from '../tools/reportSequence';

/** Pins or unpins; an answer without a body still shows the new state. */
export async function togglePin(message: Message, channelId: string, onPinMutation?: () => void): Promise<void> {
  const pinned = !!message.pinnedAt;
  try {
    const answer = pinned ? await messageApi.unpin(channelId, message.id) : await messageApi.pin(channelId, message.id);
    const next = answer && typeof answer === 'object' ? answer : { ...message, pinnedAt: pinned ? null : new Date().toISOString() };
    useChannelMessageStore.getState().updateMessage(next);
    onPinMutation?.();
    toast.success(translate(pinned ? 'chat.unpinned' : 'chat.pinned'));
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'chat.pinUpdateFailed'));
  }
}

/** True when the dialog may close. */
export function reportMessage(message: Message, channelId: string, reason: string | null): Promise<boolean> {
  return sendReport(() => messageApi.report(channelId, message.id, { reason }));
}

/** Asks first; a failure changes nothing and shows nothing. */
export async function deleteMessage(message: Message, channelId: string): Promise<void> {
  if (!window.confirm(translate('chat.deleteConfirm'))) return;
  try {
    await messageApi.delete(channelId, message.id);
    useChannelMessageStore.getState().deleteMessage(channelId, message.id);
  } catch {
    // The row stays as it was.
  }
}

/** Saves an edit: the stored answer, `unchanged` when nothing was sent, null when the box should stay open. */
export async function saveEdit(message: Message, channelId: string, encoded: string): Promise<Message | null | 'unchanged'> {
  const content = encoded.trim();
  if (content === message.content) return 'unchanged';
  try {
    const answer = await messageApi.edit(channelId, message.id, content);
    useChannelMessageStore.getState().updateMessage(answer);
    return answer;
  } catch {
    toast.error(translate('chat.editFailed'));
    return null;
  }
}
