// Joining a server by an invite code, from an invite card or a link.
import { inviteApi, serverApi } from '../../api';
import { getApiErrorCode, getApiErrorMessage, translate } from '../../i18n';
import type { Server } from '../../records';
import { toast, useServerStore } from '../../stores';
import { openServer } from './serverNavigation';

/** Replaces the listed record, or adds a server not listed yet. */
export function putServer(server: Server): void {
  const store = useServerStore.getState();
  if (store.servers.some((listed) => listed.id === server.id)) store.updateServer(server);
  else store.addServer(server);
}

// The join went through and the server is listed: a failed load of its
// structure is no failed invite (joining again would only say "already a member").
async function openJoined(serverId: string): Promise<void> {
  try {
    await openServer(serverId);
  } catch (error) {
    console.warn('[app] opening the joined server failed', error);
    toast.error(translate('app.page.serverOpenFailed'));
  }
}

async function openAlreadyJoined(code: string): Promise<void> {
  const invite = await inviteApi.get(code);
  const listed = useServerStore.getState().servers.find((server) => server.id === invite.serverId);
  putServer(listed ?? (await serverApi.getServer(invite.serverId)));
  await openServer(invite.serverId);
}

/** Resolves when the server is open; rejects, after its own toast, when it could not be joined. */
export async function joinInvite(code: string): Promise<void> {
  let joined: Server;
  try {
    joined = await inviteApi.join(code);
  } catch (joinError) {
    if (getApiErrorCode(joinError) !== 'invites.already_member') {
      toast.error(getApiErrorMessage(joinError, 'app.invite.openFailed'));
      throw joinError;
    }
    try {
      await openAlreadyJoined(code);
    } catch (openError) {
      console.warn('[app] opening the server of the invite failed', openError);
      toast.error(translate('app.invite.openFailed'));
      throw joinError;
    }
    toast.info(translate('app.invite.alreadyOpened'));
    return;
  }
  putServer(joined);
  await openJoined(joined.id);
  toast.success(translate('app.invite.accepted'));
}
