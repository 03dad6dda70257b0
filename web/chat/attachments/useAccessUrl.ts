// The short-lived address of a stored attachment, starting from the stored
// one: a failure keeps the stored address, and a late answer is dropped.
import { useEffect, useState } from 'react';
import { messageApi } from '../../core/api';
import type { MessageAttachment } from '../../core/records';

export function useAccessUrl(channelId: string, messageId: string, attachment: MessageAttachment) {
  const [resolved, setResolved] = useState<{ id: string; url: string } | null>(null);
  const [settledId, setSettledId] = useState<string | null>(null);
  const { id } = attachment;

  useEffect(() => {
    let live = true;
    messageApi
      .getAttachmentAccessUrl(channelId, messageId, id)
      .then(({ url }) => {
        if (live && typeof url === 'string' && url !== '') setResolved({ id, url });
      })
      .catch(() => undefined)
      .finally(() => {
        if (live) setSettledId(id);
      });
    return () => {
      live = false;
    };
  }, [channelId, messageId, id]);

  const url = resolved?.id === id ? resolved.url : attachment.url;
  return { url, loading: settledId !== id };
}
