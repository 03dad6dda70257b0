import type { Handler } from '../core.js';
import { attachmentHandlers } from './attachments.js';
import { authHandlers } from './auth.js';
import { blockHandlers } from './blocks.js';
import { channelLayoutHandlers } from './channelLayout.js';
import { channelPermissionHandlers } from './channelPermissions.js';
import { channelStructureHandlers } from './channelStructure.js';
import { commandInteractionHandlers } from './commandInteractions.js';
import { channelMessageActionHandlers } from './channelMessageActions.js';
import { channelMessageHandlers } from './channelMessages.js';
import { conversationMessageHandlers } from './conversationMessages.js';
import { conversationHandlers } from './conversations.js';
import { friendHandlers } from './friends.js';
import { friendRequestHandlers } from './friendRequests.js';
import { groupHandlers } from './groups.js';
import { inviteCreationHandlers } from './inviteCreation.js';
import { memberModerationHandlers } from './memberModeration.js';
import { inviteHandlers } from './invites.js';
import { notificationHandlers } from './notifications.js';
import { profileHandlers } from './profiles.js';
import { serverHandlers } from './servers.js';
import { serverLifecycleHandlers } from './serverLifecycle.js';
import { structureHandlers } from './structure.js';
import { userHandlers } from './users.js';
import { voiceHandlers } from './voice.js';
import { messageToolHandlers } from './messageTools.js';
import { linkPreviewHandlers } from './linkPreviews.js';
import { voiceModerationHandlers } from './voiceModeration.js';
import { conversationMembershipHandlers } from './conversationMembership.js';
import { avatarHandlers } from './avatars.js';
import { mentionPreferenceHandlers } from './mentionPreferences.js';
import { roleManagementHandlers } from './roleManagement.js';
import { serverSettingsHandlers } from './serverSettings.js';
import { moderationHandlers } from './moderation.js';
import { emojiHandlers } from './emojis.js';
import { inviteListHandlers } from './inviteList.js';

/** Implemented routes, keyed "METHOD /api/path/{template}". */
export const handlers: Record<string, Handler> = {
  ...authHandlers,
  ...serverHandlers,
  ...serverLifecycleHandlers,
  ...userHandlers,
  ...structureHandlers,
  ...channelLayoutHandlers,
  ...friendHandlers,
  ...friendRequestHandlers,
  ...notificationHandlers,
  ...conversationHandlers,
  ...channelMessageHandlers,
  ...inviteHandlers,
  ...blockHandlers,
  ...groupHandlers,
  ...profileHandlers,
  ...voiceHandlers,
  ...voiceModerationHandlers,
  ...memberModerationHandlers,
  ...channelMessageActionHandlers,
  ...conversationMessageHandlers,
  ...attachmentHandlers,
  ...messageToolHandlers,
  ...linkPreviewHandlers,
  ...channelStructureHandlers,
  ...channelPermissionHandlers,
  ...inviteCreationHandlers,
  ...conversationMembershipHandlers,
  ...avatarHandlers,
  ...mentionPreferenceHandlers,
  ...roleManagementHandlers,
  ...serverSettingsHandlers,
  ...moderationHandlers,
  ...emojiHandlers,
  ...inviteListHandlers,
  ...commandInteractionHandlers,
};
