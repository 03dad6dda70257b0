// The quick invite dialog of the server menu: it prepares a fresh invite as it
// opens and offers its code and link to copy. Those who also manage invites
// may switch to a permanent invite, which prepares another one.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import { hasServerPermission } from '../../core/permissions';
import type { Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { buildInviteLink } from './inviteLinks';
import { formatInviteDate, inviteUseLimit } from './inviteFormat';
import { useCopyMark } from './useCopyMark';
import { usePreparedInvite } from './usePreparedInvite';
import '../admin.css';
import './invites.css';

interface InviteModalProps {
  server: Server;
  onClose: () => void;
}

export function InviteModal({ server, onClose }: InviteModalProps) {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const canCreate = hasServerPermission(server, 'CreateInvites', userId);
  const canManage = hasServerPermission(server, 'ManageInvites', userId);
  const [permanent, setPermanent] = useState(false);
  const { invite, error, preparing } = usePreparedInvite(server.id, canCreate, canCreate && canManage && permanent);
  const { copied, copy, reset } = useCopyMark();

  const body = !canCreate ? t('inviteModal.noPermission') : canManage ? t('inviteModal.manageBody') : t('inviteModal.createOnlyBody');
  const link = invite ? buildInviteLink(invite.code, locale) : null;
  const useLimit = invite ? inviteUseLimit(invite, locale) : null;
  const hint = !invite
    ? t('inviteModal.preparingBody')
    : invite.expiresAt === null
      ? t('inviteModal.expiryUnlimited')
      : t('inviteModal.expiryAt', { value: formatInviteDate(invite.expiresAt, locale) });

  return (
    <ModalFrame surface="invite" className="invite-modal-shell" kicker={t('inviteModal.kicker')} title={<Label text={server.name} />} body={body} onClose={onClose}>
      <div className="modal-card invite-modal-card">
        <div className="invite-modal-top">
          <div className="invite-modal-copy">
            <span className="field-label">{t('inviteModal.codeLabel')}</span>
            <strong className="invite-modal-code">{invite ? invite.code : t('inviteModal.preparingCode')}</strong>
            <span className="field-hint">{hint}</span>
          </div>
          <div className="invite-modal-meta">
            <span className="invite-modal-chip">{t(permanent && canManage ? 'inviteModal.chipUnlimited' : 'inviteModal.chip24h')}</span>
            <span className="invite-modal-chip">{useLimit !== null ? t('inviteModal.maxUses', { count: useLimit }) : t('inviteModal.unlimitedUses')}</span>
          </div>
        </div>
        {canCreate && canManage ? (
          <label className={`screen-share-toggle invite-modal-toggle${permanent ? ' is-on' : ''}`}>
            <input
              type="checkbox"
              checked={permanent}
              onChange={(event) => {
                reset();
                setPermanent(event.target.checked);
              }}
            />
            <span className="invite-modal-toggle-copy">
              <strong>{t('inviteModal.toggleTitle')}</strong>
              <span>{t('inviteModal.toggleBody')}</span>
            </span>
          </label>
        ) : null}
        <div className="invite-modal-link-shell">
          <span className="field-label">{t('inviteModal.linkLabel')}</span>
          <span className="invite-modal-link">{link ?? t('inviteModal.preparingLink')}</span>
        </div>
        {error ? (
          <p className="field-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="invite-modal-actions">
          <button type="button" className="ghost-button-inline invite-modal-button" disabled={!invite} onClick={() => link && copy('link', link)}>
            {copied === 'link' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyLink')}
          </button>
          <button type="button" className="primary-button-inline invite-modal-button" disabled={!invite} onClick={() => invite && copy('code', invite.code)}>
            {copied === 'code' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyCode')}
          </button>
        </div>
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" disabled={preparing} onClick={onClose}>
          {t('inviteModal.closeWindow')}
        </button>
      </div>
    </ModalFrame>
  );
}
