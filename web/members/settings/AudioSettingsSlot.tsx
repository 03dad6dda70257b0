// The audio tab's place in the dialog, until the audio settings land here.
import { useI18n } from '../../core/i18n';

export function AudioSettingsSlot() {
  const { t } = useI18n();
  return (
    <div className="settings-tab">
      <header className="modal-header">
        <span className="section-kicker">{t('settings.nav.audio')}</span>
      </header>
      <div className="settings-empty-card">{t('settings.audio.placeholder')}</div>
    </div>
  );
}
