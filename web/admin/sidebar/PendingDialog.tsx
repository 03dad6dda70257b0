// Stands in for the dialogs the sidebar's menus open that are not built yet:
// creating, editing and deleting channels and categories, their permissions,
// and the invite dialog. It names the action and closes; the openers and the
// state they pass (what is edited, where a new channel goes) are wired already.
import { useI18n } from '../../core/i18n';
import { ModalFrame } from '../shared/ModalFrame';

export interface PendingDialogProps {
  title: string;
  /** What the dialog is about: a channel's or category's name, say. */
  subject?: string;
  onClose: () => void;
}

export function PendingDialog({ title, subject, onClose }: PendingDialogProps) {
  const { t } = useI18n();
  return (
    <ModalFrame className="channel-manage-modal" kicker={t('channelSidebar.pending.kicker')} title={title} body={t('channelSidebar.pending.body')} onBackdropClose={onClose}>
      {subject ? (
        <div className="channel-delete-copy">
          <strong>{subject}</strong>
        </div>
      ) : null}
      <div className="modal-actions">
        <button type="button" className="primary-button-inline" onClick={onClose}>
          {t('common.close')}
        </button>
      </div>
    </ModalFrame>
  );
}
