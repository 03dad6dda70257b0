// The members column of the server workspace. It reads the active server's
// directory itself, so a presence change re-renders this column and not the
// whole workspace.
import { MembersPanel } from '../members';
import type { Server, ServerMember } from '../core/records';
import { useServerStore, type MemberDirectoryState } from '../core/stores';
import { openDirectMessage } from './friendsNavigation';
import { inviteToServer, loadMoreMembers, updateBlockedUser } from './peopleActions';

const noMembers: ServerMember[] = [];
const idleDirectory: MemberDirectoryState = { nextCursor: null, loading: false };
const loadMore = () => void loadMoreMembers();

export function MembersAside({ server, onRefreshServer }: { server: Server; onRefreshServer: () => void | Promise<void> }) {
  const members = useServerStore((state) => state.memberDirectory[server.id] ?? noMembers);
  const directory = useServerStore((state) => state.memberDirectoryState[server.id] ?? idleDirectory);
  return (
    <MembersPanel
      server={server}
      members={members}
      hasMoreMembers={directory.nextCursor !== null}
      isLoadingMoreMembers={directory.loading}
      onLoadMoreMembers={loadMore}
      onOpenDirectMessage={openDirectMessage}
      onInviteToServer={inviteToServer}
      onUpdateBlockedUser={updateBlockedUser}
      onRefreshServer={onRefreshServer}
    />
  );
}
