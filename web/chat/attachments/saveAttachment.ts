// Saves one attachment: a fresh access address, then the shell's save dialog
// or a browser download. Every outcome ends in at most one toast.
import { messageApi } from '../../core/api';
import { downloadToFile, httpOnlyLinkMessage } from '../../core/bridge';
import { isAxiosError } from 'axios';
import { getApiErrorMessage, translate } from '../../core/i18n';
import { labelText } from '../../core/format';
import type { MessageAttachment } from '../../core/records';
import { toast } from '../../core/stores';

type SaveOutcome = 'saved' | 'started' | 'cancelled' | 'failed';

export async function saveAttachment(channelId: string, messageId: string, attachment: MessageAttachment): Promise<SaveOutcome> {
  try {
    const { url } = await messageApi.getAttachmentAccessUrl(channelId, messageId, attachment.id);
    // Saved under the name the row shows.
    const result = await downloadToFile(url, labelText(attachment.fileName, 'file'));
    if (result.cancelled) return 'cancelled';
    if (result.path) {
      toast.success(translate('chat.fileSaved'));
      return 'saved';
    }
    toast.success(translate('chat.downloadStarted'));
    return 'started';
  } catch (error) {
    toast.error(saveFailureText(error));
    return 'failed';
  }
}

/**
 * The shell rejects with plain texts, which are never shown. A failed REST call
 * speaks through its code: its Error message is the transport's wording. The
 * browser's refusal of an address that is no web link has a text of each language.
 */
function saveFailureText(error: unknown): string {
  if (isAxiosError(error)) return getApiErrorMessage(error, 'chat.fileSaveFailed');
  if (error instanceof Error && error.message === httpOnlyLinkMessage) return translate('chat.fileLinkRefused');
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  return translate('chat.fileSaveFailed');
}
