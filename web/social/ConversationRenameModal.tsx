// The group owner's dialog to rename the group.
import { useState, type FormEvent } from 'react';
import { useI18n } from '../core/i18n';
import { ModalFrame } from '../core/ui/ModalFrame';
import { groupNameMaxLength } from './ConversationMemberPicker';

interface ConversationRenameModalProps {
  initialName: string;
  submitting?: boolean;
  onClose: () => void;
  onSubmit: (name: string) => Promise<void> | void;
}

export function ConversationRenameModal({ initialName, submitting = false, onClose, onSubmit }: ConversationRenameModalProps) {
  const { t } = useI18n();
  const [name, setName] = useState(initialName);
  const trimmed = name.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === '' || submitting) return;
    void onSubmit(trimmed);
  };

  return (
    <ModalFrame
      surface="conversation-rename"
      className="conversation-rename-modal"
      kicker={t('social.rename.kicker')}
      title={t('social.rename.title')}
      body={t('social.rename.body')}
      closable={!submitting}
      onClose={onClose}
      onSubmit={submit}
    >
      <div className="settings-scroll conversation-rename-scroll">
        <section className="friend-request-section">
          <div className="friend-request-section-head">
            <span className="section-kicker">{t('social.rename.headingKicker')}</span>
            <strong>{t('social.rename.heading')}</strong>
          </div>
          <input
            className="field-input friends-search-input"
            value={name}
            maxLength={groupNameMaxLength}
            placeholder={t('social.rename.placeholder')}
            aria-label={t('social.rename.heading')}
            onChange={(event) => setName(event.target.value)}
          />
        </section>
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose} disabled={submitting}>
          {t('common.cancel')}
        </button>
        <button type="submit" className="primary-button-inline" disabled={submitting || trimmed === ''}>
          {submitting ? t('social.rename.saving') : t('social.rename.submit')}
        </button>
      </div>
    </ModalFrame>
  );
}
