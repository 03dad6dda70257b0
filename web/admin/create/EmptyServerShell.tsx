// Stands in for the empty-server centre until the create and join dialogs are
// built: it says that no server is open.
import { useI18n } from '../../core/i18n';

export function EmptyServerShell() {
  const { t } = useI18n();
  return (
    <section className="stand-in stand-in-empty" aria-label={t('standIn.emptyServer.title')}>
      <h2 className="center-panel-title">{t('standIn.emptyServer.title')}</h2>
      <p className="center-panel-subtitle">{t('standIn.emptyServer.body')}</p>
    </section>
  );
}
