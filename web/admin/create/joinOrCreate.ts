// What the create-or-join dialog sends, and how its answer reaches the dock.
import { inviteApi, serverApi } from '../../core/api';
import type { Server } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { extractInviteCode } from '../invites/inviteLinks';

/** Shown last in the dock, unselected; a server already listed is refreshed where it stands. */
function addToDock(server: Server): void {
  const store = useServerStore.getState();
  if (store.servers.some((listed) => listed.id === server.id)) store.updateServer(server);
  else store.addServer(server);
}

export async function createServerNamed(name: string): Promise<Server> {
  const server = await serverApi.create(name.trim());
  addToDock(server);
  return server;
}

export async function joinServerByInvite(text: string): Promise<Server> {
  const server = await inviteApi.join(extractInviteCode(text));
  addToDock(server);
  return server;
}
