// The full-size image in a layer on the document body, with its own save button.
import { Download, X } from 'lucide-react';
import { useEffect } from 'react';
import { isDesktopRuntime } from '../../core/bridge';
import { isolateText, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import type { MessageAttachment } from '../../core/records';
import { formatFileSize } from './fileRules';
import { useAccessUrl } from './useAccessUrl';
import { useAttachmentSave } from './useAttachmentSave';

interface ImagePreviewModalProps {
  channelId: string;
  messageId: string;
  attachment: MessageAttachment;
  onClose: () => void;
}

export function ImagePreviewModal({ channelId, messageId, attachment, onClose }: ImagePreviewModalProps) {
  const { t } = useI18n();
  const { url, loading } = useAccessUrl(channelId, messageId, attachment);
  const { savingId, save } = useAttachmentSave(channelId, messageId);
  const saving = savingId === attachment.id;

  useEffect(() => {
    const body = document.body;
    const overflow = body.style.overflow;
    body.style.overflow = 'hidden';
    return () => {
      body.style.overflow = overflow;
    };
  }, []);

  const saveLabel = saving ? t('chat.savingFile') : isDesktopRuntime() ? t('common.save') : t('common.download');
  return (
    <ModalFrame
      surface="image-preview"
      bare
      backdropClassName="image-preview-backdrop"
      className="image-preview-shell"
      label={t('chat.imagePreviewDialogAria', { fileName: isolateText(attachment.fileName, 'file') })}
      onClose={onClose}
    >
      <div className="image-preview-toolbar">
        <div className="image-preview-copy">
          <strong title={labelText(attachment.fileName, 'file')}>
            <Label text={attachment.fileName} kind="file" />
          </strong>
          {attachment.sizeBytes !== undefined && <span>{formatFileSize(attachment.sizeBytes)}</span>}
        </div>
        <div className="image-preview-actions">
          <button type="button" className="image-preview-download" disabled={saving} onClick={() => void save(attachment)}>
            <Download size={15} strokeWidth={2.2} aria-hidden="true" />
            <span>{saveLabel}</span>
          </button>
          <button type="button" className="image-preview-close" aria-label={t('chat.imagePreviewClose')} onClick={onClose}>
            <X size={16} strokeWidth={2.2} aria-hidden="true" />
          </button>
        </div>
      </div>
      <div className="image-preview-stage">
        {loading && !url ? (
          <div className="image-preview-loading">{t('chat.imageLoading')}</div>
        ) : (
          <img className="image-preview-image" src={url} alt={labelText(attachment.fileName, 'file')} />
        )}
      </div>
    </ModalFrame>
  );
}
