// The bans tab: every ban of the server, active ones first in the count, each
// active one with a button that lifts it. A lifted ban is marked here at once;
// the list is not fetched again.
import { useEffect, useState } from 'react';
import { serverApi } from '../../../core/api';
import { getApiErrorMessage, useI18n } from '../../../core/i18n';
import type { Ban, Server } from '../../../core/records';
import { toast } from '../../../core/stores';
import { useLatestRequest } from '../../shared/useLatestRequest';
import { refreshAfterChange } from '../refreshAfterChange';
import { useBusyIds } from '../useBusyIds';
import { formatModerationDate } from './moderationFormat';
import { isolateText } from '../../../core/format';
import { Label } from '../../../core/ui/Label';

interface BansTabProps {
  server: Server;
  onRefreshData: () => Promise<void>;
}

export function ServerBansTab({ server, onRefreshData }: BansTabProps) {
  const { t, locale } = useI18n();
  const [bans, setBans] = useState<Ban[]>([]);
  const [loading, setLoading] = useState(true);
  const guard = useLatestRequest();
  const lifting = useBusyIds();

  useEffect(() => {
    const ticket = guard.begin();
    serverApi
      .getBans(server.id)
      .then((answer) => {
        if (guard.isLatest(ticket)) setBans(answer);
      })
      .catch((error: unknown) => {
        if (guard.isLatest(ticket)) toast.error(getApiErrorMessage(error, 'serverSettings.bansLoadFailed'));
      })
      .finally(() => {
        if (guard.isLatest(ticket)) setLoading(false);
      });
  }, [guard, server.id]);

  const lift = (ban: Ban) =>
    lifting.run(ban.id, async () => {
      try {
        await serverApi.clearMemberBan(server.id, ban.userId);
      } catch (error) {
        toast.error(getApiErrorMessage(error, 'serverSettings.banLiftFailed'));
        return;
      }
      const liftedAt = new Date().toISOString();
      setBans((current) => current.map((entry) => (entry.id === ban.id ? { ...entry, isActive: false, liftedAt } : entry)));
      toast.success(t('serverSettings.bans.lifted', { name: isolateText(ban.displayName) }));
      await refreshAfterChange(onRefreshData);
    });

  const activeCount = bans.filter((ban) => ban.isActive).length;

  return (
    <div className="server-settings-stack">
    <section className="modal-card">
      <header className="settings-section-head">
        <div>
          <h3>{t('serverSettings.bans.listTitle')}</h3>
          <p>{t('serverSettings.bans.listBody')}</p>
        </div>
        <span className="settings-chip" data-testid="ban-active-count">
          {t('serverSettings.moderation.activeCount', { count: activeCount })}
        </span>
      </header>
      {loading ? (
        <p className="settings-empty">{t('serverSettings.bans.loading')}</p>
      ) : bans.length === 0 ? (
        <p className="settings-empty">{t('serverSettings.bans.empty')}</p>
      ) : (
        <ul className="ban-list">
          {bans.map((ban) => (
            <li key={ban.id} className={`ban-card${ban.isActive ? '' : ' is-muted'}`}>
              <div className="ban-card-copy">
                <strong>
                  <Label text={ban.displayName} />
                </strong>
                <span>
                  @<Label text={ban.username} kind="handle" />
                </span>
                <span>{t('serverSettings.bans.createdBy', { value: isolateText(ban.actorDisplayName) })}</span>
                <span>{t('serverSettings.bans.status', { value: t(ban.isActive ? 'serverSettings.bans.statusActive' : 'serverSettings.bans.statusLifted') })}</span>
                <span>{t('serverSettings.bans.created', { value: formatModerationDate(ban.createdAt, locale) })}</span>
                {ban.liftedAt ? <span>{t('serverSettings.bans.liftedAt', { value: formatModerationDate(ban.liftedAt, locale) })}</span> : null}
                {ban.reason ? <span>{t('serverSettings.bans.reason', { value: isolateText(ban.reason) })}</span> : null}
              </div>
              {ban.isActive ? (
                <button type="button" className="soft-button is-danger" disabled={lifting.isBusy(ban.id)} onClick={() => void lift(ban)}>
                  {lifting.isBusy(ban.id) ? t('serverSettings.bans.lifting') : t('serverSettings.bans.lift')}
                </button>
              ) : (
                <span className="settings-chip">{t('serverSettings.bans.archive')}</span>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
    </div>
  );
}
