import { useI18n, type DictionaryKey } from '../core/i18n';
import type { UserProfileSummary, UserLabel } from '../core/records';
import { avatarInitial, labelText } from '../core/format';
import { formatMemberCount } from './profileModel';
import { Label } from '../core/ui/Label';

interface ProfileListProps {
  summary: UserProfileSummary | null;
  /** The profile is the signed-in user's own: the lists are theirs, not shared ones. */
  isSelf: boolean;
}

interface ListEntry {
  key: string;
  imageUrl: string | null;
  name: UserLabel;
  detail: string;
  /** A person's handle, shown instead of the detail. */
  handle?: UserLabel;
}

interface ProfileListTexts {
  loading: DictionaryKey;
  emptySelf: DictionaryKey;
  emptyOther: DictionaryKey;
}

function ProfileList({ entries, isSelf, texts }: { entries: ListEntry[] | null; isSelf: boolean; texts: ProfileListTexts }) {
  const { t } = useI18n();
  if (!entries || entries.length === 0) {
    const text = !entries ? texts.loading : isSelf ? texts.emptySelf : texts.emptyOther;
    return <p className="user-profile-empty-card">{t(text)}</p>;
  }
  return (
    <ul className="user-profile-list">
      {entries.map((entry) => (
        <li key={entry.key} className="user-profile-list-item">
          <span className="user-profile-list-avatar">
            {entry.imageUrl ? <img src={entry.imageUrl} alt={labelText(entry.name)} /> : avatarInitial(entry.name)}
          </span>
          <span className="user-profile-list-copy">
            <strong>
              <Label text={entry.name} />
            </strong>
            <span>{entry.handle === undefined ? entry.detail : <>@<Label text={entry.handle} kind="handle" /></>}</span>
          </span>
        </li>
      ))}
    </ul>
  );
}

export function ProfileServersTab({ summary, isSelf }: ProfileListProps) {
  const entries =
    summary?.mutualServers.map((server) => ({
      key: server.serverId,
      imageUrl: server.iconUrl,
      name: server.name,
      detail: formatMemberCount(server.memberCount),
    })) ?? null;
  const texts = { loading: 'profile.section.serversLoading', emptySelf: 'profile.section.serversEmptySelf', emptyOther: 'profile.section.serversEmptyOther' } as const;
  return <ProfileList entries={entries} isSelf={isSelf} texts={texts} />;
}

export function ProfileFriendsTab({ summary, isSelf }: ProfileListProps) {
  const entries =
    summary?.mutualFriends.map((friend) => ({
      key: friend.userId,
      imageUrl: friend.avatarUrl,
      name: friend.displayName,
      detail: '',
      handle: friend.username,
    })) ?? null;
  const texts = { loading: 'profile.section.friendsLoading', emptySelf: 'profile.section.friendsEmptySelf', emptyOther: 'profile.section.friendsEmptyOther' } as const;
  return <ProfileList entries={entries} isSelf={isSelf} texts={texts} />;
}
