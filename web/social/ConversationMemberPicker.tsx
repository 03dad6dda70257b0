// Picks friends and an optional group name: for a new group, or to add people
// to a conversation (which turns a direct one into a group).
import { useMemo, useState, type FormEvent } from 'react';
import { avatarInitial, compareText, labelText } from '../core/format';
import { useI18n } from '../core/i18n';
import { Label } from '../core/ui/Label';
import { ModalFrame } from '../core/ui/ModalFrame';
import { sharedServerLabel, type DirectContact } from './contacts';

export const groupNameMaxLength = 64;

interface ConversationMemberPickerProps {
  title: string;
  description: string;
  confirmLabel: string;
  contacts: DirectContact[];
  initialName?: string;
  submitting?: boolean;
  onClose: () => void;
  onSubmit: (choice: { userIds: string[]; name: string }) => Promise<void> | void;
}

export function ConversationMemberPicker({
  title,
  description,
  confirmLabel,
  contacts,
  initialName = '',
  submitting = false,
  onClose,
  onSubmit,
}: ConversationMemberPickerProps) {
  const { t } = useI18n();
  const [picked, setPicked] = useState<string[]>([]);
  const [name, setName] = useState(initialName);
  const rows = useMemo(() => [...contacts].sort((a, b) => compareText(a.displayName, b.displayName)), [contacts]);

  const toggle = (userId: string) =>
    setPicked((list) => (list.includes(userId) ? list.filter((id) => id !== userId) : [...list, userId]));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (picked.length === 0 || submitting) return;
    void onSubmit({ userIds: picked, name: name.trim() });
  };

  return (
    <ModalFrame
      surface="conversation-members"
      className="conversation-member-picker"
      kicker={t('social.groupPicker.kicker')}
      title={title}
      body={description}
      closable={!submitting}
      onClose={onClose}
      onSubmit={submit}
    >
      <div className="settings-scroll conversation-member-picker-scroll">
        <section className="friend-request-section">
          <div className="friend-request-section-toolbar conversation-member-picker-toolbar">
            <div className="friend-request-section-head">
              <span className="section-kicker">{t('social.groupPicker.optionalKicker')}</span>
              <strong>{t('social.groupPicker.nameTitle')}</strong>
            </div>
            <span className="panel-chip">{t('social.groupPicker.selectedCount', { count: picked.length })}</span>
          </div>
          <input
            className="field-input friends-search-input"
            value={name}
            maxLength={groupNameMaxLength}
            placeholder={t('social.groupPicker.namePlaceholder')}
            aria-label={t('social.groupPicker.nameTitle')}
            onChange={(event) => setName(event.target.value)}
          />
        </section>
        <section className="friend-request-section">
          <div className="friend-request-section-head">
            <span className="section-kicker">{t('social.groupPicker.friendsKicker')}</span>
            <strong>{t('social.groupPicker.peopleTitle')}</strong>
          </div>
          {rows.length === 0 ? (
            <p className="friend-request-empty">{t('social.groupPicker.empty')}</p>
          ) : (
            <div className="conversation-member-picker-list">
              {rows.map((contact) => {
                const selected = picked.includes(contact.userId);
                return (
                  <label key={contact.userId} className={`conversation-member-picker-item${selected ? ' is-selected' : ''}`}>
                    <span className="friend-request-user-main">
                      <span className="friend-request-user-avatar">
                        {contact.avatarUrl ? <img src={contact.avatarUrl} alt={labelText(contact.displayName)} /> : avatarInitial(contact.displayName)}
                      </span>
                      <span className="friend-request-user-copy">
                        <strong>
                          <Label text={contact.displayName} />
                        </strong>
                        <span>
                          @<Label text={contact.username} kind="handle" />
                        </span>
                        <bdi className="friend-request-user-meta">{sharedServerLabel(contact.sharedServers)}</bdi>
                      </span>
                    </span>
                    <input type="checkbox" checked={selected} disabled={submitting} onChange={() => toggle(contact.userId)} />
                  </label>
                );
              })}
            </div>
          )}
        </section>
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose} disabled={submitting}>
          {t('common.cancel')}
        </button>
        <button type="submit" className="primary-button-inline" disabled={submitting || picked.length === 0}>
          {submitting ? t('social.groupPicker.saving') : confirmLabel}
        </button>
      </div>
    </ModalFrame>
  );
}
