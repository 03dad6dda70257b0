// The confirmation of deleting or leaving a server, shared by the dock and the
// channel sidebar; what happens after the server is gone is theirs to say.
import { useEffect, useId, useRef, useState } from 'react';
import { isolateText, labelText, labelSource } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/records';
import { toast } from '../../core/stores';
import type { ServerExitMode } from '../permissions';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { exitServer, type ServerExitOutcome } from './exitServer';
import '../admin.css';

interface ServerExitDialogProps {
  mode: ServerExitMode;
  server: Server;
  onClose: () => void;
  /** After the server is gone, before the success toast; its failure is not the exit's. */
  onExited?: (outcome: ServerExitOutcome) => void | Promise<void>;
}

/**
 * Names typed with spaces around them still match; the letter case must too.
 * Compared as shown: the name is shown without its invisible characters, so
 * the text one can read (or copy) from the dialog is the text that matches.
 */
export function deleteConfirmationMatches(typed: string, name: string): boolean {
  return labelText(typed.trim()) === labelText(name);
}

export function ServerExitDialog({ mode, server, onClose, onExited }: ServerExitDialogProps) {
  const { t } = useI18n();
  const [confirmation, setConfirmation] = useState('');
  const [processing, setProcessing] = useState(false);
  // Read synchronously, so a second Enter during the same tick cannot confirm twice.
  const runningRef = useRef(false);
  const fieldId = useId();
  const fieldRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    fieldRef.current?.focus();
  }, []);
  const canConfirm = !processing && (mode === 'leave' || deleteConfirmationMatches(confirmation, labelSource(server.name)));

  const confirm = async () => {
    if (!canConfirm || runningRef.current) return;
    runningRef.current = true;
    setProcessing(true);
    let outcome: ServerExitOutcome;
    try {
      outcome = await exitServer(server, mode);
    } catch {
      toast.error(t(mode === 'delete' ? 'serverManage.error.delete' : 'serverManage.error.leave'));
      runningRef.current = false;
      setProcessing(false);
      return;
    }
    try {
      await onExited?.(outcome);
    } catch {
      // The server is gone either way; the follow-up reports its own trouble.
    }
    toast.success(t(mode === 'delete' ? 'serverManage.success.delete' : 'serverManage.success.leave'));
    runningRef.current = false;
    setProcessing(false);
    onClose();
  };

  return (
    <ModalFrame
      surface="server-exit"
      className="channel-manage-modal"
      kicker={t('serverManage.kicker')}
      title={t(mode === 'delete' ? 'serverManage.title.delete' : 'serverManage.title.leave')}
      body={t(mode === 'delete' ? 'serverManage.body.delete' : 'serverManage.body.leave')}
      onClose={onClose}
    >
      <div className="channel-delete-copy">
        <strong>
          <Label text={server.name} />
        </strong>{' '}
        {t(mode === 'delete' ? 'serverManage.detail.delete' : 'serverManage.detail.leave')}
      </div>
      {mode === 'delete' ? (
        <div className="field-stack">
          <label className="field-label" htmlFor={fieldId}>
            {t('serverManage.confirmLabel')}
          </label>
          <input
            id={fieldId}
            aria-describedby={`${fieldId}-hint`}
            className="field-input"
            value={confirmation}
            ref={fieldRef}
            placeholder={labelText(server.name)}
            autoComplete="off"
            spellCheck={false}
            onChange={(event) => setConfirmation(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                void confirm();
              }
            }}
          />
          <span id={`${fieldId}-hint`} className="field-hint">
            {t('serverManage.confirmHint', { name: isolateText(server.name) })}
          </span>
        </div>
      ) : null}
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="soft-button is-danger" disabled={!canConfirm} onClick={() => void confirm()}>
          {processing
            ? t('common.processing')
            : t(mode === 'delete' ? 'serverManage.action.delete' : 'serverManage.action.leave')}
        </button>
      </div>
    </ModalFrame>
  );
}
