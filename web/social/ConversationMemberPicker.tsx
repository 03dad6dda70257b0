// Stands in for the member picker until the social screens are built: tick
// contacts, name the group, confirm.
import { useState, type FormEvent } from 'react';
import { useI18n } from '../core/i18n';
import type { DirectContact } from './contacts';

export interface ConversationMemberPickerProps {
  title: string;
  description: string;
  confirmLabel: string;
  contacts: DirectContact[];
  initialName?: string;
  submitting?: boolean;
  onClose: () => void;
  onSubmit: (choice: { userIds: string[]; name: string }) => void;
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
  const [chosen, setChosen] = useState<string[]>([]);
  const [name, setName] = useState(initialName);

  const toggle = (userId: string) =>
    setChosen((list) => (list.includes(userId) ? list.filter((id) => id !== userId) : [...list, userId]));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (chosen.length > 0 && !submitting) onSubmit({ userIds: chosen, name });
  };

  return (
    <div className="modal-backdrop" role="presentation">
      <form className="modal-shell" role="dialog" aria-modal="true" aria-label={title} onSubmit={submit}>
        <header className="modal-header">
          <h2>{title}</h2>
          <p>{description}</p>
        </header>
        <label className="field-stack">
          <span className="field-label">{t('standIn.picker.name')}</span>
          <input className="field-input" value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <ul className="stand-in-list">
          {contacts.map((contact) => (
            <li key={contact.userId}>
              <label className="stand-in-row">
                <input type="checkbox" checked={chosen.includes(contact.userId)} onChange={() => toggle(contact.userId)} />
                <span className="stand-in-row-text">{contact.displayName}</span>
              </label>
            </li>
          ))}
        </ul>
        <div className="modal-actions">
          <button type="button" className="ghost-button-inline" onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="primary-button-inline" disabled={chosen.length === 0 || submitting}>
            {submitting ? t('common.creating') : confirmLabel}
          </button>
        </div>
      </form>
    </div>
  );
}
