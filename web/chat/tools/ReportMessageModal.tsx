// Asks for an optional reason before a message is reported to the moderators.
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../core/i18n';
import './tools.css';

export const reportReasonMaxLength = 500;

export interface ReportMessageModalProps {
  submitting?: boolean;
  onClose: () => void;
  /** The trimmed reason, or null when none was written. */
  onSubmit: (reason: string | null) => Promise<void> | void;
}

export function ReportMessageModal({ submitting = false, onClose, onSubmit }: ReportMessageModalProps) {
  const { t } = useI18n();
  const [reason, setReason] = useState('');
  const field = useRef<HTMLTextAreaElement | null>(null);

  useEffect(() => {
    field.current?.focus();
  }, []);

  const submit = async () => {
    if (submitting) return;
    const trimmed = reason.trim();
    await onSubmit(trimmed === '' ? null : trimmed);
  };

  // On the page, not in the message row: the list moves its rows with a
  // transform, which would hold a fixed backdrop inside the row.
  return createPortal(
    <div
      className="modal-backdrop"
      onClick={() => {
        if (!submitting) onClose();
      }}
    >
      <div
        className="modal-shell report-message-shell"
        role="dialog"
        aria-modal="true"
        aria-labelledby="report-message-title"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="modal-header">
          <span className="section-kicker">{t('chat.report.kicker')}</span>
          <h2 id="report-message-title">{t('chat.report.title')}</h2>
          <p>{t('chat.report.body')}</p>
        </div>
        <div className="settings-scroll conversation-rename-scroll">
          <label className="field-stack">
            <span className="field-label">{t('chat.report.reasonLabel')}</span>
            <textarea
              ref={field}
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
      </div>
    </div>,
    document.body,
  );
}
