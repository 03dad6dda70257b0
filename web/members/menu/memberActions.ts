// What the member menu does on the service. Role and mute changes show at
// once and are undone when the service refuses; every failure says why in a
// toast and lets the caller reload the server.
import { serverApi, friendsApi, conversationApi } from '../../core/api';
import { isolateText } from '../../core/format';
import { getApiErrorMessage, translate } from '../../core/i18n';
import type { Server, ServerMember, UserLabel } from '../../core/records';
import { toast, useConversationStore, useFriendsStore, useServerStore, useVoiceStore, useWorkspaceStore } from '../../core/stores';
import { sendServerInviteToUser } from '../../social/serverInvite';
import type { TimeoutRequest } from './timeoutChoice';

function storedMember(serverId: string, userId: string): ServerMember | undefined {
  const state = useServerStore.getState();
  return (
    state.members[serverId]?.find((member) => member.userId === userId) ??
    state.memberDirectory[serverId]?.find((member) => member.userId === userId)
  );
}

/** The role list with the role taken away when held, else added at the end. */
function toggledRoleIds(roleIds: readonly string[], roleId: string): string[] {
  return roleIds.includes(roleId) ? roleIds.filter((id) => id !== roleId) : [...roleIds, roleId];
}

/** True when the service took the change; false after it was undone. */
export async function toggleMemberRole(serverId: string, userId: string, roleId: string): Promise<boolean> {
  const before = storedMember(serverId, userId)?.roleIds ?? [];
  const next = toggledRoleIds(before, roleId);
  useServerStore.getState().updateMemberRoles(serverId, userId, next);
  try {
    await serverApi.updateMemberRoles(serverId, userId, next);
    return true;
  } catch (error) {
    useServerStore.getState().updateMemberRoles(serverId, userId, before);
    toast.error(getApiErrorMessage(error, 'moderation.memberRolesUpdateFailed'));
    return false;
  }
}

export async function toggleMemberMute(serverId: string, userId: string): Promise<boolean> {
  const before = storedMember(serverId, userId)?.isMuted ?? false;
  useServerStore.getState().updateMemberMute(serverId, userId, !before);
  try {
    await serverApi.updateMemberMute(serverId, userId, !before);
    return true;
  } catch (error) {
    useServerStore.getState().updateMemberMute(serverId, userId, before);
    toast.error(getApiErrorMessage(error, 'moderation.memberMuteUpdateFailed'));
    return false;
  }
}

/** Applies a timeout; true on success. The caller stores nothing: the service's answer or a reload does. */
export async function applyTimeout(serverId: string, member: ServerMember, request: TimeoutRequest, reason: string, name: UserLabel): Promise<boolean> {
  try {
    const trimmed = reason.trim();
    await serverApi.applyMemberTimeout(serverId, member.userId, { ...request, reason: trimmed === '' ? null : trimmed });
    const until = request.untilUtc ?? new Date(Date.now() + (request.durationMinutes ?? 0) * 60_000).toISOString();
    useServerStore.getState().updateMemberTimeout(serverId, member.userId, until);
    toast.success(translate('moderation.toast.timeoutApplied', { name: isolateText(name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'moderation.timeoutApplyFailed'));
    return false;
  }
}

export async function clearTimeout(serverId: string, userId: string, name: UserLabel): Promise<boolean> {
  try {
    await serverApi.clearMemberTimeout(serverId, userId);
    useServerStore.getState().updateMemberTimeout(serverId, userId, null);
    toast.success(translate('moderation.toast.timeoutCleared', { name: isolateText(name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'moderation.timeoutLiftFailed'));
    return false;
  }
}

export async function kickMember(serverId: string, userId: string, name: UserLabel): Promise<boolean> {
  try {
    await serverApi.kickMember(serverId, userId);
    toast.success(translate('moderation.toast.kickSuccess', { name: isolateText(name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'moderation.memberKickFailed'));
    return false;
  }
}

export async function banMember(serverId: string, userId: string, reason: string, name: UserLabel): Promise<boolean> {
  try {
    const trimmed = reason.trim();
    await serverApi.applyMemberBan(serverId, userId, { reason: trimmed === '' ? null : trimmed, isActive: true });
    toast.success(translate('moderation.toast.banApplied', { name: isolateText(name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'moderation.banApplyFailed'));
    return false;
  }
}

/** Blocks or unblocks; true on success. */
export async function changeBlock(userId: string, block: boolean, name: UserLabel): Promise<boolean> {
  try {
    if (block) await friendsApi.blockUser(userId);
    else await friendsApi.unblockUser(userId);
    useFriendsStore.getState().applyOverview(await friendsApi.getOverview());
    toast.success(translate(block ? 'moderation.toast.userBlocked' : 'moderation.toast.userUnblocked', { name: isolateText(name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, block ? 'social.userBlockFailed' : 'social.userUnblockFailed'));
    return false;
  }
}

/** Sends an invite into the direct conversation; true when done (or already a member), false on failure. */
export async function inviteByDirectMessage(server: Server, userId: string, name: UserLabel): Promise<boolean> {
  try {
    let listed = useServerStore.getState().members[server.id];
    if (!listed) {
      listed = await serverApi.getMembers(server.id);
      useServerStore.getState().setMembers(server.id, listed);
    }
    if (listed.some((member) => member.userId === userId)) {
      toast.info(translate('moderation.toast.inviteAlreadyMember', { name: isolateText(name), server: isolateText(server.name) }));
      return true;
    }
    const sent = await sendServerInviteToUser({ serverId: server.id, targetUserId: userId });
    if (sent.conversationId) {
      try {
        useConversationStore.getState().upsertConversationSummary(await conversationApi.getConversation(sent.conversationId));
      } catch {
        // The invite is sent; the inbox catches up on its next refresh.
      }
    }
    toast.success(translate('moderation.toast.inviteSent', { name: isolateText(name), server: isolateText(server.name) }));
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.serverInviteSendFailed'));
    return false;
  }
}

/** Opens the direct conversation with the person, creating it when none is known; false on failure. */
export async function openDirectConversation(userId: string): Promise<boolean> {
  try {
    const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === userId);
    let conversationId = friend?.directConversationId ?? null;
    if (!conversationId) {
      const created = await conversationApi.createDirectConversation(userId);
      useConversationStore.getState().upsertConversationSummary(created);
      conversationId = created.id;
    }
    useVoiceStore.getState().setActiveScreenShare(null);
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedDirectContact(null);
    workspace.setSelectedConversationId(conversationId);
    return true;
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.directMessageOpenFailed'));
    return false;
  }
}

/** The server and its member list again; the loaded directory pages stay as they are. */
export async function reloadServerAndMembers(serverId: string): Promise<void> {
  const [server, members] = await Promise.all([serverApi.getServer(serverId), serverApi.getMembers(serverId)]);
  const store = useServerStore.getState();
  store.updateServer(server);
  store.setMembers(serverId, members);
}
