// The centre of the server workspace while no server is open: an invitation
// to create or join one.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import { CreateServerModal } from './CreateServerModal';
import '../admin.css';

export function EmptyServerShell() {
  const { t } = useI18n();
  const [createOpen, setCreateOpen] = useState(false);
  return (
    <div className="empty-shell">
      <span className="section-kicker">{t('empty.kicker')}</span>
      <span className="empty-shell-mark" aria-hidden="true">
        +
      </span>
      <h2 className="empty-shell-title">{t('empty.title')}</h2>
      <p className="empty-shell-body">{t('empty.body')}</p>
      <div className="empty-shell-actions">
        <button type="button" className="primary-button" onClick={() => setCreateOpen(true)}>
          {t('empty.addServer')}
        </button>
      </div>
      {createOpen ? <CreateServerModal onClose={() => setCreateOpen(false)} /> : null}
    </div>
  );
}
