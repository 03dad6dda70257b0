// A server invite inside a conversation: the server, its size and the invite's
// validity, with a join button (or open, for a server the user is in).
import { useMemo, useState } from 'react';
import { formatDateTime, labelText, serverInitials } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/stores';
import { inviteValidity } from './inviteValidity';
import { useInvitePreview } from './useInvitePreview';
import { Label } from '../../core/ui/Label';

interface DmInviteCardProps {
  code: string;
  onJoinInvite: (code: string) => Promise<void>;
}

const expiryFormat: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

export function DmInviteCard({ code, onJoinInvite }: DmInviteCardProps) {
  const { t } = useI18n();
  const { preview, loading, failed } = useInvitePreview(code);
  const servers = useServerStore((state) => state.servers);
  const serverIds = useMemo(() => new Set(servers.map((server) => server.id)), [servers]);
  const [joining, setJoining] = useState(false);

  const validity = preview ? inviteValidity(preview, serverIds, failed) : null;
  const unavailable = failed || (validity?.unavailable ?? false);

  const join = async () => {
    if (joining) return;
    setJoining(true);
    try {
      await onJoinInvite(code);
    } catch {
      // The workspace page has shown why.
    } finally {
      setJoining(false);
    }
  };

  const status = validity
    ? validity.status.key === 'social.inviteCard.validUntil'
      ? t(validity.status.key, { value: formatDateTime(validity.status.expiresAt!, expiryFormat) })
      : t(validity.status.key)
    : '';

  return (
    <div className={`dm-invite-card${unavailable ? ' is-unavailable' : ''}`} data-invite-code={code}>
      <span className="dm-invite-card-kicker">{t('social.inviteCard.kicker')}</span>
      {loading ? <p className="dm-invite-card-loading">{t('social.inviteCard.loading')}</p> : null}
      {preview && validity ? (
        <div className="dm-invite-card-body">
          <div className="dm-invite-card-server">
            <span className="dm-invite-card-avatar">
              {preview.serverIconUrl ? <img src={preview.serverIconUrl} alt={labelText(preview.serverName)} /> : serverInitials(preview.serverName)}
            </span>
            <div className="dm-invite-card-copy">
              <strong><Label text={preview.serverName} /></strong>
              <span>{t('common.membersCount', { count: preview.memberCount })}</span>
              <span className="dm-invite-card-status">{status}</span>
            </div>
          </div>
          <button type="button" className="primary-button-inline dm-invite-card-button" disabled={joining || unavailable} onClick={() => void join()}>
            {joining ? t('social.inviteCard.opening') : validity.memberAlready ? t('social.actions.open') : t('social.actions.join')}
          </button>
        </div>
      ) : null}
      {!preview && !loading ? <p className="dm-invite-card-loading">{t('social.inviteCard.unavailable')}</p> : null}
    </div>
  );
}
