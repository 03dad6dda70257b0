// Stands in for the members panel until the members screens are built: the
// loaded members of the directory, each opening its member card as the real
// cards will (the card's profile reaches the direct message), and a button for
// the next page.
import { useI18n } from '../../core/i18n';
import type { Server, ServerMember } from '../../core/records';
import { useMemberPopoutStore } from '../../core/stores';

export interface MembersPanelProps {
  server: Server;
  members: ServerMember[];
  hasMoreMembers: boolean;
  isLoadingMoreMembers: boolean;
  onLoadMoreMembers: () => void;
  onOpenDirectMessage: (member: ServerMember) => void;
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
  onRefreshServer: () => void;
}

export function MembersPanel({ server, members, hasMoreMembers, isLoadingMoreMembers, onLoadMoreMembers }: MembersPanelProps) {
  const { t } = useI18n();
  const openPopout = useMemberPopoutStore((state) => state.openPopout);
  return (
    <section className="stand-in stand-in-fill" aria-label={t('standIn.members.label')}>
      <header className="stand-in-header">
        <span className="section-kicker">{t('standIn.members.label')}</span>
        <span className="stand-in-muted">{members.length}</span>
      </header>
      <ul className="stand-in-list">
        {members.map((member) => (
          <li key={member.userId}>
            <button
              type="button"
              className="stand-in-row"
              onClick={(event) =>
                openPopout({ serverId: server.id, userId: member.userId, anchorRect: event.currentTarget.getBoundingClientRect(), source: 'member-list' })
              }
            >
              <span className={`stand-in-presence is-${member.status}`} aria-hidden="true" />
              <span className="stand-in-row-text">{member.nickname || member.displayName}</span>
            </button>
          </li>
        ))}
      </ul>
      {hasMoreMembers ? (
        <button type="button" className="ghost-button-inline" disabled={isLoadingMoreMembers} onClick={onLoadMoreMembers}>
          {isLoadingMoreMembers ? t('common.loading') : t('common.loadMore')}
        </button>
      ) : null}
    </section>
  );
}
