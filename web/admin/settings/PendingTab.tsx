// Stands in for the roles and permissions tabs until they are built: a short
// note inside the settings frame.
import { useI18n } from '../../core/i18n';

export function PendingTab() {
  const { t } = useI18n();
  return <p className="modal-card settings-empty">{t('standIn.serverSettings.pending')}</p>;
}
