// The invites tab: create an invite (permanent ones for those who also manage
// invites), the card of the latest one, and for managers the server's invites
// with their copy and delete buttons.
import { useCallback, useEffect, useState } from 'react';
import { serverApi } from '../../../core/api';
import { formatNumber, isolateText } from '../../../core/format';
import { getApiErrorMessage, useI18n } from '../../../core/i18n';
import type { Invite, Server } from '../../../core/records';
import { toast } from '../../../core/stores';
import { buildInviteLink, formatInviteLifetime, inviteBodies } from '../../invites/inviteLinks';
import { formatInviteDate, inviteAccessTexts, inviteUseLimit } from '../../invites/inviteFormat';
import { useCopyMark } from '../../invites/useCopyMark';
import { useLatestRequest } from '../../shared/useLatestRequest';
import { useBusyIds } from '../useBusyIds';
import '../../invites/invites.css';

interface InvitesTabProps {
  server: Server;
  canCreateInvites: boolean;
  canManageInvites: boolean;
}

/** The card shows the invite made here last, else the first of the list. */
function inviteForCard(latest: Invite | null, invites: readonly Invite[]): Invite | null {
  return latest ?? invites[0] ?? null;
}

export function ServerInvitesTab({ server, canCreateInvites, canManageInvites }: InvitesTabProps) {
  const { t, locale } = useI18n();
  const [invites, setInvites] = useState<Invite[]>([]);
  const [latest, setLatest] = useState<Invite | null>(null);
  const [loading, setLoading] = useState(canManageInvites);
  const [creating, setCreating] = useState(false);
  const [permanent, setPermanent] = useState(false);
  const guard = useLatestRequest();
  const deleting = useBusyIds();
  const { copied, copy } = useCopyMark();

  const load = useCallback(() => {
    if (!canManageInvites) return Promise.resolve();
    const ticket = guard.begin();
    return serverApi
      .getInvites(server.id)
      .then(
        (answer) => {
          if (guard.isLatest(ticket)) setInvites(answer);
        },
        (error: unknown) => {
          if (guard.isLatest(ticket)) toast.error(getApiErrorMessage(error, 'serverSettings.invitesLoadFailed'));
        },
      )
      .finally(() => {
        if (guard.isLatest(ticket)) setLoading(false);
      });
  }, [canManageInvites, guard, server.id]);

  // The settings mount the tab afresh for each server; a change of the manage permission reloads.
  useEffect(() => {
    void load();
  }, [load]);

  const makePermanent = permanent && canManageInvites;
  const create = async () => {
    setCreating(true);
    try {
      const invite = await serverApi.createInvite(server.id, makePermanent ? inviteBodies.permanent : inviteBodies.day);
      setLatest(invite);
      toast.success(t(makePermanent ? 'serverSettings.invites.createdPermanent' : 'serverSettings.invites.created24h'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.inviteCreateFailed'));
      return;
    } finally {
      setCreating(false);
    }
    await load();
  };

  const remove = (invite: Invite) =>
    deleting.run(invite.id, async () => {
      try {
        await serverApi.deleteInvite(server.id, invite.id);
      } catch (error) {
        toast.error(getApiErrorMessage(error, 'serverSettings.inviteDeleteFailed'));
        return;
      }
      setInvites((current) => current.filter((entry) => entry.id !== invite.id));
      setLatest((current) => (current?.id === invite.id ? null : current));
      toast.info(t('serverSettings.invites.deleted'));
    });

  const card = inviteForCard(latest, invites);
  const usesText = (invite: Invite) => {
    const max = inviteUseLimit(invite, locale);
    const used = formatNumber(invite.useCount, undefined, locale);
    return max === null ? t('serverSettings.invites.usesUnlimited', { used }) : t('serverSettings.invites.uses', { used, max });
  };

  const access = inviteAccessTexts(canCreateInvites, canManageInvites);
  return (
    <div className="server-settings-stack">
      <section className="modal-card">
        <header className="settings-section-head">
          <div>
            <h3>{t('serverSettings.invites.createTitle')}</h3>
            <p>{t(access.body)}</p>
          </div>
          <span className="settings-chip">{t(access.chip)}</span>
        </header>
        {canCreateInvites && canManageInvites ? (
          <label className={`screen-share-toggle invite-modal-toggle${permanent ? ' is-on' : ''}`}>
            <input type="checkbox" checked={permanent} onChange={(event) => setPermanent(event.target.checked)} />
            <span className="invite-modal-toggle-copy">
              <strong>{t('inviteModal.toggleTitle')}</strong>
              <span>{t('inviteModal.toggleBody')}</span>
            </span>
          </label>
        ) : null}
        {canCreateInvites ? null : <p className="field-hint">{t('serverSettings.invites.permissionHint')}</p>}
        <div className="modal-actions">
          <button type="button" className="primary-button-inline" disabled={!canCreateInvites || creating} onClick={() => void create()}>
            {creating
              ? t('serverSettings.invites.createBusy')
              : t(canCreateInvites && canManageInvites && permanent ? 'serverSettings.invites.createUnlimited' : 'serverSettings.invites.create24h')}
          </button>
        </div>
      </section>
      {card ? (
        <section className="modal-card invite-settings-card" data-testid="invite-settings-card">
          <div className="invite-modal-top">
            <div className="invite-modal-copy">
              <span className="field-label">{t('serverSettings.invites.latestLabel')}</span>
              <strong className="invite-modal-code">{card.code}</strong>
              <span className="field-hint">{formatInviteLifetime(card, t)}</span>
            </div>
            <div className="invite-modal-meta">
              <span className="invite-modal-chip">{usesText(card)}</span>
            </div>
          </div>
          <div className="invite-modal-link-shell">
            <span className="invite-modal-link">{buildInviteLink(card.code, locale)}</span>
          </div>
          <div className="invite-modal-actions">
            <button type="button" className="ghost-button-inline invite-modal-button" onClick={() => copy('card-link', buildInviteLink(card.code, locale))}>
              {copied === 'card-link' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyLink')}
            </button>
            <button type="button" className="primary-button-inline invite-modal-button" onClick={() => copy('card-code', card.code)}>
              {copied === 'card-code' ? t('serverSettings.invites.copied') : t('serverSettings.invites.copyCode')}
            </button>
          </div>
        </section>
      ) : null}
      {canManageInvites ? (
        <section className="modal-card">
          <header className="settings-section-head">
            <div>
              <h3>{t('serverSettings.invites.historyTitle')}</h3>
              <p>{t('serverSettings.invites.historyBody')}</p>
            </div>
            <span className="settings-chip">{formatNumber(invites.length, undefined, locale)}</span>
          </header>
          {loading ? (
            <p className="settings-empty">{t('serverSettings.invites.loading')}</p>
          ) : invites.length === 0 ? (
            <p className="settings-empty">{t('serverSettings.invites.empty')}</p>
          ) : (
            <ul className="invite-settings-list">
              {invites.map((invite) => (
                <li key={invite.id} className="invite-settings-list-item">
                  <div className="invite-settings-copy">
                    <strong className="invite-settings-code">{invite.code}</strong>
                    <span>{t('serverSettings.invites.createdBy', { value: isolateText(invite.creatorDisplayName) })}</span>
                    <span>{t('serverSettings.invites.status', { value: formatInviteLifetime(invite, t) })}</span>
                    <span>{usesText(invite)}</span>
                    <span>{t('serverSettings.invites.createdAt', { value: formatInviteDate(invite.createdAt, locale) })}</span>
                  </div>
                  <div className="invite-settings-actions">
                    <button type="button" className="ghost-button-inline" onClick={() => copy(`link:${invite.id}`, buildInviteLink(invite.code, locale))}>
                      {copied === `link:${invite.id}` ? t('serverSettings.invites.copied') : t('serverSettings.invites.linkShort')}
                    </button>
                    <button type="button" className="ghost-button-inline" onClick={() => copy(`code:${invite.id}`, invite.code)}>
                      {copied === `code:${invite.id}` ? t('serverSettings.invites.copied') : t('serverSettings.invites.codeShort')}
                    </button>
                    <button type="button" className="soft-button is-danger" disabled={deleting.isBusy(invite.id)} onClick={() => void remove(invite)}>
                      {deleting.isBusy(invite.id) ? t('serverSettings.invites.deleteBusy') : t('serverSettings.invites.delete')}
                    </button>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </section>
      ) : null}
    </div>
  );
}
