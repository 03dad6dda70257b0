// What a connection may no longer follow after an access change: the server
// and channel groups the access rules no longer let it join.
import type { State } from '../records/state.js';
import type { HubAccess } from './access.js';
import { groupName } from './access.js';
import type { LiveConnection } from './connections.js';

/** Takes every connection out of the server and channel groups it may no longer join. */
export function leaveLostGroups(connections: readonly LiveConnection[], state: State, access: HubAccess): void {
  const serverPrefix = groupName.server('');
  const channelPrefix = groupName.channel('');
  for (const connection of connections) {
    const userId = connection.user.id;
    for (const group of connection.groups) {
      const lost =
        (group.startsWith(serverPrefix) && !access.mayJoinServer(state, userId, group.slice(serverPrefix.length))) ||
        (group.startsWith(channelPrefix) && !access.mayJoinChannel(state, userId, group.slice(channelPrefix.length)));
      if (lost) connection.groups.delete(group);
    }
  }
}
