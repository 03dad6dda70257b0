import { useI18n } from '../core/i18n';
import type { UserProfileSummary } from '../core/records';
import { avatarInitial } from './avatarInitial';
import { formatMemberCount } from './profileModel';

interface ProfileListProps {
  summary: UserProfileSummary | null;
  /** The profile is the signed-in user's own: the lists are theirs, not shared ones. */
  isSelf: boolean;
}

function EmptyCard({ text }: { text: string }) {
  return <p className="user-profile-empty-card">{text}</p>;
}

export function ProfileServersTab({ summary, isSelf }: ProfileListProps) {
  const { t } = useI18n();
  if (!summary) return <EmptyCard text={t('profile.section.serversLoading')} />;
  if (summary.mutualServers.length === 0) {
    return <EmptyCard text={t(isSelf ? 'profile.section.serversEmptySelf' : 'profile.section.serversEmptyOther')} />;
  }
  return (
    <ul className="user-profile-list">
      {summary.mutualServers.map((server) => (
        <li key={server.serverId} className="user-profile-list-item">
          <span className="user-profile-list-avatar">
            {server.iconUrl ? <img src={server.iconUrl} alt={server.name} /> : avatarInitial(server.name)}
          </span>
          <span className="user-profile-list-copy">
            <strong>{server.name}</strong>
            <span>{formatMemberCount(server.memberCount)}</span>
          </span>
        </li>
      ))}
    </ul>
  );
}

export function ProfileFriendsTab({ summary, isSelf }: ProfileListProps) {
  const { t } = useI18n();
  if (!summary) return <EmptyCard text={t('profile.section.friendsLoading')} />;
  if (summary.mutualFriends.length === 0) {
    return <EmptyCard text={t(isSelf ? 'profile.section.friendsEmptySelf' : 'profile.section.friendsEmptyOther')} />;
  }
  return (
    <ul className="user-profile-list">
      {summary.mutualFriends.map((friend) => (
        <li key={friend.userId} className="user-profile-list-item">
          <span className="user-profile-list-avatar">
            {friend.avatarUrl ? <img src={friend.avatarUrl} alt={friend.displayName} /> : avatarInitial(friend.displayName)}
          </span>
          <span className="user-profile-list-copy">
            <strong>{friend.displayName}</strong>
            <span>@{friend.username}</span>
          </span>
        </li>
      ))}
    </ul>
  );
}
