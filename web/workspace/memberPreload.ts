// Member lists of the servers the user may invite to, so the invite menus
// know who is a member already.
import { serverApi } from '../core/api';
import type { Server } from '../core/records';
import { useServerStore } from '../core/stores';
import type { StillWanted } from './startSequence';

/**
 * The plain permission list decides, with no owner or Administrator pass:
 * the service lists every permission for those anyway. `pending` holds the
 * ids being loaded, so a quick second change of the list does not ask twice.
 */
export function preloadInvitableMembers(servers: readonly Server[], pending: Set<string>, stillWanted: StillWanted): void {
  const loaded = useServerStore.getState().members;
  for (const server of servers) {
    if (!server.currentUserPermissions.includes('CreateInvites') || loaded[server.id] || pending.has(server.id)) continue;
    pending.add(server.id);
    serverApi.getMembers(server.id).then(
      (members) => {
        pending.delete(server.id);
        if (stillWanted()) useServerStore.getState().setMembers(server.id, members);
      },
      () => pending.delete(server.id),
    );
  }
}
