// Stands in for a message's attachment block until attachments are built:
// the file names, as text.
import type { MessageAttachment } from '../../core/records';

export interface MessageAttachmentsProps {
  channelId: string;
  messageId: string;
  attachments: MessageAttachment[];
}

export function MessageAttachments({ attachments }: MessageAttachmentsProps) {
  return (
    <ul className="message-attachments stand-in-attachments">
      {attachments.map((attachment) => (
        <li key={attachment.id} className="message-attachment-name">
          {attachment.fileName}
        </li>
      ))}
    </ul>
  );
}
