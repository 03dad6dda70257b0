import { labelText } from '../../core/format';
import type { MessageAttachment } from '../../core/records';
import { useAccessUrl } from './useAccessUrl';

interface AttachmentImageProps {
  channelId: string;
  messageId: string;
  attachment: MessageAttachment;
}

/** An image attachment in a row: the stored address first, then its access address. */
export function AttachmentImage({ channelId, messageId, attachment }: AttachmentImageProps) {
  const { url } = useAccessUrl(channelId, messageId, attachment);
  return <img className="message-attachment-image" src={url} alt={labelText(attachment.fileName, 'file')} loading="lazy" decoding="async" />;
}
