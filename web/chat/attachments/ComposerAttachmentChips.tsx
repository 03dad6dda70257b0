// The files waiting in the composer, each with its upload state.
import { FileText, Image as ImageIcon, X } from 'lucide-react';
import { labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import { formatFileSize } from './fileRules';
import type { ComposerAttachment } from './useComposerAttachments';
import './attachments.css';

interface ComposerAttachmentChipsProps {
  attachments: ComposerAttachment[];
  busy: boolean;
  onRemove: (id: string) => void;
}

export function ComposerAttachmentChips({ attachments, busy, onRemove }: ComposerAttachmentChipsProps) {
  const { t } = useI18n();
  if (attachments.length === 0) return null;
  const stateText = (attachment: ComposerAttachment) => {
    if (attachment.status === 'uploading') return ` - ${t('chat.attachment.uploading')}`;
    if (attachment.status === 'uploaded') return ` - ${t('chat.attachment.ready')}`;
    if (attachment.status === 'error') return ` - ${attachment.error ?? t('chat.uploadFailed')}`;
    return '';
  };
  return (
    <div className="composer-attachments" aria-label={t('chat.attachments')}>
      {attachments.map((attachment) => {
        const isImage = attachment.file.type.startsWith('image/');
        return (
          <div key={attachment.id} className={`composer-attachment${attachment.status === 'error' ? ' is-error' : ''}`}>
            <span className="composer-attachment-preview">
              {isImage && attachment.previewUrl ? (
                <img src={attachment.previewUrl} alt={labelText(attachment.file.name, 'file')} />
              ) : (
                <span className="composer-attachment-icon" aria-hidden="true">
                  {isImage ? <ImageIcon size={18} strokeWidth={2} /> : <FileText size={18} strokeWidth={2} />}
                </span>
              )}
            </span>
            <span className="composer-attachment-copy">
              <strong title={labelText(attachment.file.name, 'file')}>
                <Label text={attachment.file.name} kind="file" />
              </strong>
              <span>
                {formatFileSize(attachment.file.size)}
                {stateText(attachment)}
              </span>
            </span>
            <button
              type="button"
              className="composer-attachment-remove"
              aria-label={t('chat.removeAttachment')}
              disabled={busy}
              onClick={() => onRemove(attachment.id)}
            >
              <X size={14} strokeWidth={2.4} aria-hidden="true" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
