// Joining a server by an invite code, from an invite card or a link.
import { inviteApi, serverApi } from '../core/api';
import { getApiErrorCode, getApiErrorMessage, translate } from '../core/i18n';
import type { Server } from '../core/records';
import { currentSessionGeneration } from '../core/session';
import { toast, useServerStore } from '../core/stores';
import { openServer } from './serverNavigation';

/** Replaces the listed record, or adds a server not listed yet. */
function putServer(server: Server): void {
  const store = useServerStore.getState();
  if (store.servers.some((listed) => listed.id === server.id)) store.updateServer(server);
  else store.addServer(server);
}

// The join went through and the server is listed: a failed load of its
// structure is no failed invite (joining again would only say "already a member").
async function openJoined(serverId: string, session: number): Promise<void> {
  try {
    await openServer(serverId, session);
  } catch (error) {
    console.warn('[app] opening the joined server failed', error);
    toast.error(translate('app.page.serverOpenFailed'));
  }
}

async function openAlreadyJoined(code: string, session: number): Promise<void> {
  const invite = await inviteApi.get(code);
  const listed = useServerStore.getState().servers.find((server) => server.id === invite.serverId);
  const server = listed ?? (await serverApi.getServer(invite.serverId));
  if (session !== currentSessionGeneration()) return;
  putServer(server);
  await openServer(invite.serverId, session);
}

/** Resolves when the server is open; rejects, after its own toast, when it could not be joined. */
export async function joinInvite(code: string): Promise<void> {
  // A sign-out while the join is out ends this work: the next user gets none of it.
  const session = currentSessionGeneration();
  let joined: Server;
  try {
    joined = await inviteApi.join(code);
  } catch (joinError) {
    if (getApiErrorCode(joinError) !== 'invites.already_member') {
      toast.error(getApiErrorMessage(joinError, 'app.invite.openFailed'));
      throw joinError;
    }
    try {
      await openAlreadyJoined(code, session);
    } catch (openError) {
      console.warn('[app] opening the server of the invite failed', openError);
      toast.error(translate('app.invite.openFailed'));
      throw joinError;
    }
    toast.info(translate('app.invite.alreadyOpened'));
    return;
  }
  if (session !== currentSessionGeneration()) return;
  putServer(joined);
  await openJoined(joined.id, session);
  toast.success(translate('app.invite.accepted'));
}
