// Stands in for the report dialog until reports are built: a reason and the
// two buttons, wired as the row expects.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';

export interface ReportMessageModalProps {
  submitting?: boolean;
  onClose: () => void;
  onSubmit: (reason: string | null) => Promise<void> | void;
}

export function ReportMessageModal({ submitting = false, onClose, onSubmit }: ReportMessageModalProps) {
  const { t } = useI18n();
  const [reason, setReason] = useState('');
  return (
    <div className="chat-modal-backdrop" role="presentation">
      <div className="chat-modal stand-in" role="dialog" aria-modal="true" aria-label={t('chat.action.report')}>
        <strong>{t('chat.action.report')}</strong>
        <textarea className="chat-modal-input" value={reason} onChange={(event) => setReason(event.target.value)} />
        <div className="chat-modal-actions">
          <button type="button" className="ghost-button-inline" onClick={onClose} disabled={submitting}>
            {t('common.cancel')}
          </button>
          <button type="button" className="ghost-button-inline" disabled={submitting} onClick={() => void onSubmit(reason.trim() || null)}>
            {t('chat.action.report')}
          </button>
        </div>
      </div>
    </div>
  );
}
