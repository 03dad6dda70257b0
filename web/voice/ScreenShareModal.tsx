// Stands in for the screen-share dialog until the voice screens are built.
import { useI18n } from '../core/i18n';

export interface ScreenShareModalProps {
  onClose: () => void;
}

export function ScreenShareModal({ onClose }: ScreenShareModalProps) {
  const { t } = useI18n();
  return (
    <div className="modal-backdrop" role="presentation" onClick={onClose}>
      <div className="modal-shell" role="dialog" aria-modal="true" aria-label={t('standIn.profile.screenShare')} onClick={(event) => event.stopPropagation()}>
        <header className="modal-header">
          <h2>{t('standIn.profile.screenShare')}</h2>
        </header>
        <div className="modal-actions">
          <button type="button" className="ghost-button-inline" onClick={onClose}>
            {t('common.close')}
          </button>
        </div>
      </div>
    </div>
  );
}
