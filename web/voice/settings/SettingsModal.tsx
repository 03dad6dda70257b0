// Stands in for the user settings modal until it is built: a frame that shows
// the audio tab, whichever tab is asked for. The real modal replaces this file
// with the same props and mounts AudioSettingsTab as its "audio" tab.
import { X } from 'lucide-react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../core/i18n';
import { AudioSettingsTab } from './AudioSettingsTab';

export type SettingsTab = 'profile' | 'server' | 'audio' | 'app';

export interface SettingsModalProps {
  onClose: () => void;
  initialTab?: SettingsTab;
}

export function SettingsModal({ onClose }: SettingsModalProps) {
  const { t } = useI18n();
  return createPortal(
    <div className="modal-backdrop settings-modal-backdrop" role="presentation" onClick={onClose}>
      <div className="modal-shell is-wide settings-modal-shell" role="dialog" aria-modal="true" aria-label={t('settings.audio.title')} onClick={(event) => event.stopPropagation()}>
        <button type="button" className="icon-button settings-modal-close-button" aria-label={t('common.close')} title={t('common.close')} onClick={onClose}>
          <X size={18} strokeWidth={2.4} />
        </button>
        <AudioSettingsTab />
      </div>
    </div>,
    document.body,
  );
}
