// The moderation tab: the members timed out right now, each with a button that
// clears the timeout, and the server's moderation log.
import { useCallback, useEffect, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { serverApi } from '../../../core/api';
import { getApiErrorMessage, useI18n } from '../../../core/i18n';
import type { ModerationLogEntry, Server, ServerMember } from '../../../core/records';
import { toast, useServerStore } from '../../../core/stores';
import { useLatestRequest } from '../../shared/useLatestRequest';
import { refreshAfterChange } from '../refreshAfterChange';
import { useBusyIds } from '../useBusyIds';
import { activeTimeouts, formatModerationDate, moderationActionLabel } from './moderationFormat';
import { isolateText } from '../../../core/format';
import { Label } from '../../../core/ui/Label';

const noMembers: ServerMember[] = [];

interface ModerationTabProps {
  server: Server;
  onRefreshData: () => Promise<void>;
}

export function ServerModerationTab({ server, onRefreshData }: ModerationTabProps) {
  const { t, locale } = useI18n();
  // Worked out again when the store changes; a timeout that runs out meanwhile stays until then.
  const timeouts = useServerStore(useShallow((state) => activeTimeouts(state.members[server.id] ?? noMembers, Date.now())));
  const [logs, setLogs] = useState<ModerationLogEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const guard = useLatestRequest();
  const clearing = useBusyIds();

  const loadLogs = useCallback(() => {
    const ticket = guard.begin();
    return serverApi
      .getModerationLogs(server.id)
      .then(
        (answer) => {
          if (guard.isLatest(ticket)) setLogs(answer);
        },
        (error: unknown) => {
          if (guard.isLatest(ticket)) toast.error(getApiErrorMessage(error, 'serverSettings.moderationLoadFailed'));
        },
      )
      .finally(() => {
        if (guard.isLatest(ticket)) setLoading(false);
      });
  }, [guard, server.id]);

  useEffect(() => {
    void loadLogs();
  }, [loadLogs]);

  const clearTimeout = (member: ServerMember) =>
    clearing.run(member.userId, async () => {
      try {
        await serverApi.clearMemberTimeout(server.id, member.userId);
      } catch (error) {
        toast.error(getApiErrorMessage(error, 'serverSettings.timeoutLiftFailed'));
        return;
      }
      toast.success(t('serverSettings.moderation.timeoutCleared', { name: isolateText(member.displayName) }));
      await refreshAfterChange(onRefreshData);
      await loadLogs();
    });

  return (
    <div className="server-settings-stack">
      <section className="modal-card">
        <header className="settings-section-head">
          <div>
            <h3>{t('serverSettings.moderation.timeoutsTitle')}</h3>
            <p>{t('serverSettings.moderation.timeoutsBody')}</p>
          </div>
          <span className="settings-chip">{t('serverSettings.moderation.activeCount', { count: timeouts.length })}</span>
        </header>
        {timeouts.length === 0 ? (
          <p className="settings-empty">{t('serverSettings.moderation.noTimeouts')}</p>
        ) : (
          <ul className="moderation-list">
            {timeouts.map((member) => (
              <li key={member.userId} className="moderation-list-item">
                <div className="moderation-list-copy">
                  <strong>
                    <Label text={member.displayName} />
                  </strong>
                  <span>
                    @<Label text={member.username} kind="handle" />
                  </span>
                  <span>{t('serverSettings.moderation.ends', { value: formatModerationDate(member.timedOutUntil, locale) })}</span>
                </div>
                <button type="button" className="soft-button is-danger" disabled={clearing.isBusy(member.userId)} onClick={() => void clearTimeout(member)}>
                  {clearing.isBusy(member.userId) ? t('serverSettings.moderation.clearing') : t('serverSettings.moderation.clearTimeout')}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="modal-card">
        <header className="settings-section-head">
          <div>
            <h3>{t('serverSettings.moderation.logTitle')}</h3>
            <p>{t('serverSettings.moderation.logBody')}</p>
          </div>
        </header>
        {loading ? (
          <p className="settings-empty">{t('serverSettings.moderation.loading')}</p>
        ) : logs.length === 0 ? (
          <p className="settings-empty">{t('serverSettings.moderation.noLogs')}</p>
        ) : (
          <ul className="moderation-log-list">
            {logs.map((entry) => (
              <li key={entry.id} className="moderation-log-item">
                <strong>{moderationActionLabel(entry.actionType, t)}</strong>
                <span>
                  <Label text={entry.actorDisplayName} /> -&gt; <Label text={entry.targetDisplayName} />
                </span>
                <span className="moderation-log-meta">
                  {formatModerationDate(entry.createdAt, locale)}
                  {entry.reason ? ` • ${isolateText(entry.reason)}` : ''}
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
