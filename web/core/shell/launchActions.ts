// What the application does with a handoff code, an invite code and a tray
// choice, wherever they come from (the start address, a deep link, the tray).
import { joinServerLater } from '../services';
import { authApi, inviteApi, serverApi } from '../api';
import { getApiErrorCode, getApiErrorMessage, translate } from '../i18n';
import type { Server } from '../records';
import { currentSessionGeneration, useAuthStore } from '../session';
import {
  applyPresencePreference,
  firstTextChannelId,
  isPresence,
  loadServerBundle,
  toast,
  useServerStore,
  useWorkspaceStore,
} from '../stores';

interface LaunchTarget {
  handoffCode: string | null;
  inviteCode: string | null;
}

interface TrayAction {
  kind: string;
  presence: unknown;
}

/** Adds or refreshes the server, opens it and selects its first text channel. */
export async function openInvitedServer(
  serverId: string,
  record: Server | null,
  session: number = currentSessionGeneration(),
): Promise<void> {
  // An answer that arrives after a sign-out belongs to nobody now.
  const ended = () => session !== currentSessionGeneration();
  const servers = useServerStore.getState();
  const listed = servers.servers.some((server) => server.id === serverId);
  if (record) {
    if (listed) servers.updateServer(record);
    else servers.addServer(record);
  } else if (!listed) {
    const fetched = await serverApi.getServer(serverId);
    if (ended()) return;
    useServerStore.getState().addServer(fetched);
  }

  useWorkspaceStore.getState().setActiveWorkspace('server');
  useServerStore.getState().setActiveServer(serverId);
  void joinServerLater(serverId, { session }).catch(() => undefined);

  const channels = await loadServerBundle(serverId);
  if (ended()) return;
  const textChannelId = firstTextChannelId(channels);
  const store = useServerStore.getState();
  store.setActiveTextChannel(textChannelId);
  store.setActiveChannel(textChannelId ?? channels[0]?.id ?? null);
}

interface LaunchActions {
  completeHandoff: (handoffCode: string, inviteCode: string | null) => Promise<void>;
  acceptInvite: (inviteCode: string) => Promise<void>;
  /** Acts on a deep link's target: sign in, join now, or keep the invite until signed in. */
  actOnTarget: (target: LaunchTarget) => Promise<void>;
  /** An invite that arrived while nobody was signed in; taking it clears it. */
  takePendingInvite: () => string | null;
  setPendingInvite: (inviteCode: string) => void;
}

/**
 * The actions with their own memory of codes already taken, so a code that
 * arrives twice (start address and deep link, a repeated link) acts once.
 */
export function createLaunchActions(): LaunchActions {
  const takenHandoffs = new Set<string>();
  const takenInvites = new Set<string>();
  let pendingInvite: string | null = null;

  const acceptInvite = async (inviteCode: string): Promise<void> => {
    if (takenInvites.has(inviteCode)) return;
    takenInvites.add(inviteCode);
    const session = currentSessionGeneration();
    let joined: Server;
    try {
      joined = await inviteApi.join(inviteCode);
    } catch (joinError) {
      if (getApiErrorCode(joinError) === 'invites.already_member') {
        try {
          const invite = await inviteApi.get(inviteCode);
          await openInvitedServer(invite.serverId, null, session);
          toast.info(translate('app.invite.alreadyOpened'));
          return;
        } catch (lookupError) {
          console.warn('[app] invite lookup after join conflict failed', lookupError);
        }
      }
      takenInvites.delete(inviteCode);
      toast.error(getApiErrorMessage(joinError, 'app.invite.openFailed'));
      return;
    }
    try {
      await openInvitedServer(joined.id, joined, session);
    } catch (openError) {
      // The join went through and the server is listed; only loading its
      // channels failed. That is no failed invite, and the code stays taken
      // (trying it again would only answer "already a member").
      console.warn('[app] opening the joined server failed', openError);
    }
    toast.success(translate('app.invite.accepted'));
  };

  const completeHandoff = async (handoffCode: string, inviteCode: string | null): Promise<void> => {
    if (takenHandoffs.has(handoffCode)) return;
    takenHandoffs.add(handoffCode);
    try {
      const answer = await authApi.exchangeHandoff(handoffCode);
      // Someone else signing in here must not inherit the old session's stores,
      // hub groups or voice room: end it completely first.
      if (useAuthStore.getState().isAuthenticated) await useAuthStore.getState().logout();
      useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
    } catch (error) {
      takenHandoffs.delete(handoffCode);
      toast.error(getApiErrorMessage(error, 'app.handoff.failed'));
      return;
    }
    if (inviteCode) await acceptInvite(inviteCode);
  };

  return {
    completeHandoff,
    acceptInvite,
    actOnTarget: async (target) => {
      if (target.handoffCode) {
        await completeHandoff(target.handoffCode, target.inviteCode);
        return;
      }
      if (!target.inviteCode) return;
      if (useAuthStore.getState().isAuthenticated) await acceptInvite(target.inviteCode);
      else pendingInvite = target.inviteCode;
    },
    takePendingInvite: () => {
      const code = pendingInvite;
      pendingInvite = null;
      return code;
    },
    setPendingInvite: (inviteCode) => {
      pendingInvite = inviteCode;
    },
  };
}

/** The tray's log-out and presence items; anything else the tray sends is ignored. */
export async function handleTrayAction(payload: TrayAction | null | undefined): Promise<void> {
  if (!payload) return;
  if (payload.kind === 'logout') {
    await useAuthStore.getState().logout();
  } else if (payload.kind === 'setPresence' && isPresence(payload.presence)) {
    await applyPresencePreference(payload.presence);
  }
}
