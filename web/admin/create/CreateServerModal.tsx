// Create a server, or join one with a pasted invite code or link. Errors stay
// in the dialog's own line; success adds the server to the dock and closes.
import { useEffect, useRef, useState } from 'react';
import type { FormEvent } from 'react';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { createServerNamed, joinServerByInvite } from './joinOrCreate';
import '../admin.css';

interface CreateServerModalProps {
  onClose: () => void;
}

type Mode = 'create' | 'join';

/** Longest server name the field takes. */
const serverNameMaxLength = 100;

export function CreateServerModal({ onClose }: CreateServerModalProps) {
  const { t } = useI18n();
  const [mode, setMode] = useState<Mode>('create');
  const [name, setName] = useState('');
  const [inviteText, setInviteText] = useState('');
  // One error line and one busy flag serve both modes.
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  // The field of the shown mode takes the focus, also after a switch of tabs.
  const fieldRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    fieldRef.current?.focus();
  }, [mode]);

  const canCreate = !busy && name.trim() !== '';
  const canJoin = !busy && inviteText.trim() !== '';

  const run = async (action: () => Promise<unknown>, fallback: 'createServer.error.generic' | 'createServer.error.invalidInvite') => {
    setBusy(true);
    setError('');
    try {
      await action();
      onClose();
    } catch (failure) {
      setError(getApiErrorMessage(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  const submitCreate = (event: FormEvent) => {
    event.preventDefault();
    if (!canCreate) return;
    void run(() => createServerNamed(name), 'createServer.error.generic');
  };

  const submitJoin = (event: FormEvent) => {
    event.preventDefault();
    if (!canJoin) return;
    void run(() => joinServerByInvite(inviteText), 'createServer.error.invalidInvite');
  };

  const creating = mode === 'create';
  const errorLine = error ? (
    <p className="field-error" role="alert">
      {error}
    </p>
  ) : null;

  return (
    <ModalFrame
      surface="create-server"
      className="create-server-modal"
      kicker={t(creating ? 'createServer.modal.createKicker' : 'createServer.modal.joinKicker')}
      title={t(creating ? 'createServer.modal.createTitle' : 'createServer.modal.joinTitle')}
      body={t(creating ? 'createServer.modal.createBody' : 'createServer.modal.joinBody')}
      onClose={onClose}
    >
      <div className="modal-tabs" role="tablist">
        {(['create', 'join'] as const).map((tab) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={mode === tab}
            className={mode === tab ? 'modal-tab is-active' : 'modal-tab'}
            onClick={() => setMode(tab)}
          >
            {t(tab === 'create' ? 'createServer.modal.tabCreate' : 'createServer.modal.tabJoin')}
          </button>
        ))}
      </div>
      {creating ? (
        <form className="field-stack" onSubmit={submitCreate}>
          <label className="field-label" htmlFor="create-server-name">
            {t('createServer.modal.nameLabel')}
          </label>
          <input
            id="create-server-name"
            className="field-input"
            value={name}
            ref={fieldRef}
            maxLength={serverNameMaxLength}
            placeholder={t('createServer.modal.namePlaceholder')}
            autoComplete="off"
            onChange={(event) => setName(event.target.value)}
          />
          {errorLine}
          <div className="modal-actions">
            <button type="button" className="ghost-button-inline" onClick={onClose}>
              {t('common.cancel')}
            </button>
            <button type="submit" className="primary-button-inline" disabled={!canCreate}>
              {busy ? t('common.creating') : t('createServer.modal.createSubmit')}
            </button>
          </div>
        </form>
      ) : (
        <form className="field-stack" onSubmit={submitJoin}>
          <label className="field-label" htmlFor="create-server-invite">
            {t('createServer.modal.joinCodeLabel')}
          </label>
          <input
            id="create-server-invite"
            className="field-input"
            value={inviteText}
            ref={fieldRef}
            placeholder={t('createServer.modal.joinCodePlaceholder')}
            autoComplete="off"
            spellCheck={false}
            onChange={(event) => setInviteText(event.target.value)}
          />
          {errorLine}
          <div className="modal-actions">
            <button type="button" className="ghost-button-inline" onClick={onClose}>
              {t('common.close')}
            </button>
            <button type="submit" className="primary-button-inline" disabled={!canJoin}>
              {busy ? t('createServer.modal.validating') : t('createServer.modal.joinSubmit')}
            </button>
          </div>
        </form>
      )}
    </ModalFrame>
  );
}
