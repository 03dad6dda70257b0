// A message's files in its bubble: images open the preview, other files save.
import { Download, FileText } from 'lucide-react';
import { useCallback, useState } from 'react';
import { isDesktopRuntime } from '../../core/bridge';
import { labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { MessageAttachment } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { AttachmentImage } from './AttachmentImage';
import { formatFileSize } from './fileRules';
import { ImagePreviewModal } from './ImagePreviewModal';
import { useAttachmentSave } from './useAttachmentSave';
import './attachments.css';

interface MessageAttachmentsProps {
  channelId: string;
  messageId: string;
  attachments: MessageAttachment[];
}

function AttachmentCopy({ attachment }: { attachment: MessageAttachment }) {
  return (
    <span className="message-attachment-copy">
      <strong title={labelText(attachment.fileName, 'file')}>
        <Label text={attachment.fileName} kind="file" />
      </strong>
      {attachment.sizeBytes !== undefined && <span>{formatFileSize(attachment.sizeBytes)}</span>}
    </span>
  );
}

export function MessageAttachments({ channelId, messageId, attachments }: MessageAttachmentsProps) {
  const { t } = useI18n();
  const { savingId, save } = useAttachmentSave(channelId, messageId);
  const [previewId, setPreviewId] = useState<string | null>(null);
  const closePreview = useCallback(() => setPreviewId(null), []);
  const previewed = attachments.find((entry) => entry.id === previewId) ?? null;
  const saveLabel = isDesktopRuntime() ? t('common.save') : t('common.download');

  return (
    <div className="message-attachments" aria-label={t('chat.attachmentsAria')}>
      {attachments.map((attachment) =>
        attachment.isImage ? (
          <button
            key={attachment.id}
            type="button"
            className="message-attachment is-image is-previewable"
            onClick={() => setPreviewId(attachment.id)}
          >
            {/* Named by what it shows, the file's name and size, after what it does. */}
            <span className="visually-hidden">{t('chat.imagePreviewAction')} </span>
            <span className="message-attachment-frame">
              <AttachmentImage channelId={channelId} messageId={messageId} attachment={attachment} />
            </span>
            <AttachmentCopy attachment={attachment} />
          </button>
        ) : (
          <div key={attachment.id} className="message-attachment">
            <span className="message-attachment-icon" aria-hidden="true">
              <FileText size={20} strokeWidth={2} />
            </span>
            <AttachmentCopy attachment={attachment} />
            <span className="message-attachment-actions">
              <button
                type="button"
                className="message-attachment-action"
                disabled={savingId === attachment.id}
                onClick={() => void save(attachment)}
              >
                <Download size={14} strokeWidth={2.2} aria-hidden="true" />
                <span>{savingId === attachment.id ? t('chat.savingFile') : saveLabel}</span>
              </button>
            </span>
          </div>
        ),
      )}
      {previewed ? <ImagePreviewModal channelId={channelId} messageId={messageId} attachment={previewed} onClose={closePreview} /> : null}
    </div>
  );
}
