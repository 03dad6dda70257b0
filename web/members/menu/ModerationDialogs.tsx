// The confirmations of kick, timeout and ban. Each is a modal over the page;
// while its request runs nothing in it can be changed or cancelled.
import type { ReactNode } from 'react';
import { useI18n } from '../../core/i18n';
import type { DictionaryKey } from '../../core/i18n/dictionary';
import { getMemberDisplayName } from '../../core/permissions';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import type { ServerMember } from '../../core/records';
import { timeoutPresets, toLocalDateTimeInput } from './timeoutChoice';
import './memberMenu.css';

interface KickDialogState {
  kind: 'kick';
  member: ServerMember;
  busy: boolean;
}

interface TimeoutDialogState {
  kind: 'timeout';
  member: ServerMember;
  busy: boolean;
  preset: string;
  customUntil: string;
  reason: string;
}

interface BanDialogState {
  kind: 'ban';
  member: ServerMember;
  busy: boolean;
  reason: string;
}

export type ModerationDialogState = KickDialogState | TimeoutDialogState | BanDialogState;

export function openDialog(kind: ModerationDialogState['kind'], member: ServerMember): ModerationDialogState {
  if (kind === 'kick') return { kind, member, busy: false };
  if (kind === 'ban') return { kind, member, busy: false, reason: '' };
  return { kind, member, busy: false, preset: '60', customUntil: toLocalDateTimeInput(60), reason: '' };
}

/** Choosing "custom" keeps a typed time, else proposes an hour from now. */
function choosePreset(dialog: TimeoutDialogState, preset: string): TimeoutDialogState {
  if (preset !== 'custom') return { ...dialog, preset };
  return { ...dialog, preset, customUntil: dialog.customUntil.trim() !== '' ? dialog.customUntil : toLocalDateTimeInput(60) };
}

interface ModerationDialogProps {
  dialog: ModerationDialogState;
  onChange: (dialog: ModerationDialogState) => void;
  onCancel: () => void;
  onConfirm: () => void;
}

const texts: Record<ModerationDialogState['kind'], { shell: string; title: DictionaryKey; body: DictionaryKey; confirm: DictionaryKey; busy: DictionaryKey; danger: boolean }> = {
  kick: { shell: 'member-kick-modal', title: 'moderation.dialog.kickTitle', body: 'moderation.dialog.kickBody', confirm: 'moderation.menu.kick', busy: 'moderation.dialog.kickBusy', danger: true },
  timeout: {
    shell: 'member-moderation-modal member-timeout-modal',
    title: 'moderation.dialog.timeoutTitle',
    body: 'moderation.dialog.timeoutBody',
    confirm: 'moderation.menu.timeoutApply',
    busy: 'moderation.dialog.timeoutBusy',
    danger: true,
  },
  ban: { shell: 'member-moderation-modal', title: 'moderation.dialog.banTitle', body: 'moderation.dialog.banBody', confirm: 'moderation.menu.ban', busy: 'moderation.dialog.banBusy', danger: true },
};

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="field-stack">
      <span className="field-label">{label}</span>
      {children}
    </label>
  );
}

export function ModerationDialog({ dialog, onChange, onCancel, onConfirm }: ModerationDialogProps) {
  const { t } = useI18n();
  const text = texts[dialog.kind];
  const { busy } = dialog;
  return (
    <ModalFrame
      surface="moderation-dialog"
      className={text.shell}
      kicker={t('moderation.dialog.kicker')}
      title={t(text.title)}
      body={t(text.body)}
      closable={!busy}
      onClose={onCancel}
    >
      <div className="member-moderation-fields">
        <div className="member-kick-copy">
          <strong>
            <Label text={getMemberDisplayName(dialog.member)} />
          </strong>
          <span>
            @<Label text={dialog.member.username} kind="handle" />
          </span>
        </div>
        {dialog.kind === 'timeout' ? (
          <>
            <div className="timeout-preset-grid" role="group" aria-label={t('moderation.dialog.timeoutTitle')}>
              {timeoutPresets.map((preset) => (
                <button
                  key={preset.value}
                  type="button"
                  aria-pressed={dialog.preset === preset.value}
                  className={`timeout-preset-button${dialog.preset === preset.value ? ' is-active' : ''}`}
                  disabled={busy}
                  onClick={() => onChange(choosePreset(dialog, preset.value))}
                >
                  {t(preset.labelKey)}
                </button>
              ))}
            </div>
            {dialog.preset === 'custom' ? (
              <Field label={t('moderation.dialog.timeoutCustomEnd')}>
                <input
                  type="datetime-local"
                  className="field-input"
                  value={dialog.customUntil}
                  disabled={busy}
                  onChange={(event) => onChange({ ...dialog, customUntil: event.target.value })}
                />
              </Field>
            ) : null}
          </>
        ) : null}
        {dialog.kind !== 'kick' ? (
          <Field label={t(dialog.kind === 'ban' ? 'moderation.dialog.banReason' : 'moderation.dialog.reason')}>
            <textarea
              className="field-input member-moderation-textarea"
              value={dialog.reason}
              placeholder={t(dialog.kind === 'ban' ? 'moderation.dialog.banReasonPlaceholder' : 'moderation.dialog.timeoutReasonPlaceholder')}
              disabled={busy}
              onChange={(event) => onChange({ ...dialog, reason: event.target.value })}
            />
          </Field>
        ) : null}
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" disabled={busy} onClick={onCancel}>
          {t('common.cancel')}
        </button>
        <button type="button" className={`soft-button${text.danger ? ' is-danger' : ''}`} disabled={busy} onClick={onConfirm}>
          {t(busy ? text.busy : text.confirm)}
        </button>
      </div>
    </ModalFrame>
  );
}
