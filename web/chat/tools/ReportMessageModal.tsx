// Asks for an optional reason before a message is reported to the moderators.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import { ModalFrame } from '../../core/ui/ModalFrame';
import './tools.css';

export const reportReasonMaxLength = 500;

interface ReportMessageModalProps {
  submitting?: boolean;
  onClose: () => void;
  /** The trimmed reason, or null when none was written. */
  onSubmit: (reason: string | null) => Promise<void> | void;
}

export function ReportMessageModal({ submitting = false, onClose, onSubmit }: ReportMessageModalProps) {
  const { t } = useI18n();
  const [reason, setReason] = useState('');
  const submit = async () => {
    if (submitting) return;
    const trimmed = reason.trim();
    await onSubmit(trimmed === '' ? null : trimmed);
  };

  return (
    <ModalFrame
      surface="report-dialog"
      className="report-message-shell"
      kicker={t('chat.report.kicker')}
      title={t('chat.report.title')}
      body={t('chat.report.body')}
      closable={!submitting}
      onClose={onClose}
    >
      <div className="settings-scroll conversation-rename-scroll">
        <label className="field-stack">
          <span className="field-label">{t('chat.report.reasonLabel')}</span>
          <textarea
            className="field-input member-moderation-textarea"
            value={reason}
            placeholder={t('chat.report.placeholder')}
            maxLength={reportReasonMaxLength}
            disabled={submitting}
            onChange={(event) => setReason(event.target.value.slice(0, reportReasonMaxLength))}
          />
        </label>
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" disabled={submitting} onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="primary-button-inline" disabled={submitting} onClick={() => void submit()}>
          {submitting ? t('chat.report.submitting') : t('chat.report.submit')}
        </button>
      </div>
    </ModalFrame>
  );
}
