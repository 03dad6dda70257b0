// What the member menus and the friends workspace ask the page to do with
// people: invite them to a server, block them, page the member list, start a
// group. Invite and block failures are passed on, so a menu can restore itself.
import { toDirectContact } from '../social/contacts';
import { sendServerInviteToUser } from '../social/serverInvite';
import { conversationApi, friendsApi, serverApi } from '../core/api';
import { getApiErrorMessage, translate } from '../core/i18n';
import type { ConversationSummary, Server, UserLabel } from '../core/records';
import { toast, useConversationStore, useServerStore, useWorkspaceStore } from '../core/stores';
import { chooseConversation, fetchIntoStore, showFriendsWorkspace } from './friendsNavigation';
import { loadConversationVoiceSnapshots, refreshFriendsOverview } from './startSequence';
import { isolateText } from '../core/format';

/** Someone picked in a member list or a profile. */
interface PersonRef {
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: string | null;
  status: string;
}

async function membersOf(serverId: string) {
  const loaded = useServerStore.getState().members[serverId];
  if (loaded) return loaded;
  const members = await serverApi.getMembers(serverId);
  useServerStore.getState().setMembers(serverId, members);
  return members;
}

/** Sends a server invite into the direct conversation with the person and opens that conversation. */
export async function inviteToServer(person: PersonRef, server: Server): Promise<void> {
  try {
    const members = await membersOf(server.id);
    if (members.some((member) => member.userId === person.userId)) {
      toast.info(translate('app.page.inviteMemberAlreadyThere', { member: isolateText(person.displayName), server: isolateText(server.name) }));
      return;
    }
    const sent = await sendServerInviteToUser({ serverId: server.id, targetUserId: person.userId });
    const overview = await refreshFriendsOverview();
    const friend = overview.friends.find((entry) => entry.userId === person.userId);
    const conversationId = friend?.directConversationId ?? sent.conversationId;
    if (conversationId) {
      await fetchIntoStore(conversationId);
      chooseConversation(conversationId);
    } else {
      showFriendsWorkspace();
      const { servers, members: loaded } = useServerStore.getState();
      useWorkspaceStore
        .getState()
        .setSelectedDirectContact(toDirectContact({ ...person, directConversationId: sent.conversationId }, servers, loaded));
    }
    toast.success(translate('app.page.serverInviteSent', { server: isolateText(server.name), member: isolateText(person.displayName) }));
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.serverInviteSendFailed'));
    throw error;
  }
}

export async function updateBlockedUser(person: PersonRef, block: boolean): Promise<void> {
  try {
    if (block) await friendsApi.blockUser(person.userId);
    else await friendsApi.unblockUser(person.userId);
  } catch (error) {
    toast.error(getApiErrorMessage(error, block ? 'social.userBlockFailed' : 'social.userUnblockFailed'));
    throw error;
  }
  await refreshFriendsOverview();
  toast.success(translate(block ? 'app.page.blocked' : 'app.page.unblocked', { name: isolateText(person.displayName) }));
}

/** The next page of the active server's member directory, when there is one and none is loading. */
export async function loadMoreMembers(): Promise<void> {
  const servers = useServerStore.getState();
  const serverId = servers.activeServerId;
  const directory = serverId ? servers.memberDirectoryState[serverId] : undefined;
  if (!serverId || !directory?.nextCursor || directory.loading) return;
  servers.setMemberDirectoryLoading(serverId, true);
  try {
    const page = await serverApi.getMemberDirectoryPage(serverId, directory.nextCursor);
    useServerStore.getState().appendMemberDirectoryPage(serverId, page);
  } catch (error) {
    useServerStore.getState().setMemberDirectoryLoading(serverId, false);
    toast.error(getApiErrorMessage(error, 'social.memberDirectoryLoadFailed'));
  }
}

export interface GroupRequest {
  userIds: string[];
  name: string;
}

/** Creates a group conversation and opens it; true when it was created. */
export async function createGroup({ userIds, name }: GroupRequest): Promise<boolean> {
  const trimmed = name.trim();
  let conversation: ConversationSummary;
  try {
    conversation = await conversationApi.createGroupConversation(
      trimmed ? { memberUserIds: userIds, name: trimmed } : { memberUserIds: userIds },
    );
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.groupCreateFailed'));
    return false;
  }
  useConversationStore.getState().upsertConversationSummary(conversation);
  void loadConversationVoiceSnapshots([conversation]);
  chooseConversation(conversation.id);
  toast.success(translate('app.page.groupCreated'));
  return true;
}
