// Which attachment a row or the preview is saving; a newer save moves the mark.
import { useCallback, useRef, useState } from 'react';
import type { MessageAttachment } from '../../core/records';
import { saveAttachment } from './saveAttachment';

export function useAttachmentSave(channelId: string, messageId: string) {
  const [savingId, setSavingId] = useState<string | null>(null);
  const mark = useRef<string | null>(null);
  const save = useCallback(
    async (attachment: MessageAttachment) => {
      mark.current = attachment.id;
      setSavingId(attachment.id);
      try {
        await saveAttachment(channelId, messageId, attachment);
      } finally {
        if (mark.current === attachment.id) {
          mark.current = null;
          setSavingId(null);
        }
      }
    },
    [channelId, messageId],
  );
  return { savingId, save };
}
