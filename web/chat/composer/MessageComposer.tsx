// Stands in for the composer until it is built: the slot below the list, with
// the files dropped on the panel listed by name.
import { useI18n } from '../../core/i18n';
import type { ComposerAttachment } from '../attachments/useComposerAttachments';

export interface MessageComposerProps {
  channelId: string;
  channelName: string;
  attachments: ComposerAttachment[];
  onFilesAdded: (files: FileList | File[]) => void;
  onAttachmentRemove: (id: string) => void;
  onAttachmentClear: () => void;
  onAttachmentPatch: (id: string, changes: Partial<ComposerAttachment>) => void;
  canAddMoreAttachments: boolean;
  hasAttachments: boolean;
}

export function MessageComposer({ channelName, attachments, onAttachmentRemove }: MessageComposerProps) {
  const { t } = useI18n();
  return (
    <div className="message-composer stand-in-composer">
      {attachments.length > 0 ? (
        <ul className="composer-attachment-names">
          {attachments.map((attachment) => (
            <li key={attachment.id}>
              <button type="button" className="ghost-button-inline" onClick={() => onAttachmentRemove(attachment.id)}>
                {attachment.file.name} ×
              </button>
            </li>
          ))}
        </ul>
      ) : null}
      <div className="message-composer-box" aria-disabled="true">
        {t('chat.standIn.composer', { channel: channelName })}
      </div>
    </div>
  );
}
