// Stands in for the server settings until that screen is built: the frame
// with the server's name and a close button, taking the props the real one
// takes, so its openers are wired already.
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/records';
import { ModalFrame } from '../shared/ModalFrame';
import '../admin.css';

export interface ServerSettingsModalProps {
  server: Server;
  onClose: () => void;
  /** Every server record the service returns after a change. */
  onSaved: (server: Server) => void;
  /** Reloads this server's bundle. */
  onRefreshData: () => Promise<void>;
}

export function ServerSettingsModal({ server, onClose }: ServerSettingsModalProps) {
  const { t } = useI18n();
  return (
    <ModalFrame
      className="server-settings-shell"
      kicker={t('serverSettings.modal.kicker')}
      title={server.name}
      body={t('serverSettings.modal.body')}
      onBackdropClose={onClose}
    >
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose} aria-label={t('serverSettings.modal.closeAria')}>
          {t('common.close')}
        </button>
      </div>
    </ModalFrame>
  );
}
