import type { ChannelType, Invite, PermissionName, PermissionOverrideInput } from '../../records';
import {
  entries,
  readBan,
  readCategory,
  readChannel,
  readCustomEmoji,
  readCustomEmojiList,
  readInvite,
  readMember,
  readMemberDirectoryPage,
  readModerationEntry,
  readPermissionOverride,
  readReadState,
  readRole,
  readServer,
  readSlashCommand,
  readUploadSession,
  readVoiceChannelState,
  id,
  record,
  type Reader,
} from '../../records';
import { sendAndRead, sendForNothing } from '../client';
import { routes } from '../routes';
import type { ObjectKeyBody, UploadRequest } from './shared';

const r = routes.serverApi;

export const defaultMemberDirectoryLimit = 120;

export interface CreateChannelBody {
  name: string;
  topic: string | null;
  type: ChannelType;
  categoryId: string | null;
}

export interface UpdateChannelBody {
  name: string;
  topic: string | null;
}

export interface ChannelLayoutBody {
  categories: Array<{ id: string; position: number }>;
  channels: Array<{ id: string; categoryId: string | null; position: number }>;
}

export interface RoleBody {
  name: string;
  colorHex: string | null;
  permissions: PermissionName[];
  displaySeparately: boolean;
  mentionable: boolean;
}

export interface MemberTimeoutBody {
  durationMinutes: number | null;
  untilUtc: string | null;
  reason: string | null;
}

export interface MemberBanBody {
  reason: string | null;
  isActive: boolean;
}

export interface CreateEmojiBody {
  name: string;
  objectKey: string;
  isAnimated: boolean;
}

export interface CreateInviteBody {
  /** 24, or null for no expiry. */
  expiresInHours: number | null;
  isUnlimited: boolean;
}

export interface DirectInviteAnswer {
  invite: Invite;
  conversationId: string;
}

const server = (serverId: string) => ({ serverId });

const serverList = entries(readServer, 'server');
const channelList = entries(readChannel, 'channel');
const categoryList = entries(readCategory, 'category');
const memberList = entries(readMember, 'member');
const readStateList = entries(readReadState, 'read state');
const roleList = entries(readRole, 'role');
const commandList = entries(readSlashCommand, 'slash command');
const banList = entries(readBan, 'ban');
const moderationList = entries(readModerationEntry, 'moderation log entry');
const overrideList = entries(readPermissionOverride, 'permission override');
const inviteList = entries(readInvite, 'invite');
const voiceStateList = entries(readVoiceChannelState, 'voice channel state');

const readDirectInviteAnswer: Reader<DirectInviteAnswer> = record<DirectInviteAnswer>({ invite: readInvite, conversationId: id });

export const serverApi = {
  getAll: () => sendAndRead(serverList, r.getAll),
  getServer: (serverId: string) => sendAndRead(readServer, r.getServer, server(serverId)),
  create: (name: string) => sendAndRead(readServer, r.create, {}, { body: { name } }),
  update: (serverId: string, body: { name: string }) => sendAndRead(readServer, r.update, server(serverId), { body }),
  createIconUploadSession: (serverId: string, body: UploadRequest) =>
    sendAndRead(readUploadSession, r.createIconUploadSession, server(serverId), { body }),
  finalizeIconUpload: (serverId: string, body: ObjectKeyBody) => sendAndRead(readServer, r.finalizeIconUpload, server(serverId), { body }),
  deleteIcon: (serverId: string) => sendAndRead(readServer, r.deleteIcon, server(serverId)),
  createBackgroundUploadSession: (serverId: string, body: UploadRequest) =>
    sendAndRead(readUploadSession, r.createBackgroundUploadSession, server(serverId), { body }),
  finalizeBackgroundUpload: (serverId: string, body: ObjectKeyBody) =>
    sendAndRead(readServer, r.finalizeBackgroundUpload, server(serverId), { body }),
  deleteBackground: (serverId: string) => sendAndRead(readServer, r.deleteBackground, server(serverId)),
  delete: (serverId: string) => sendForNothing(r.delete, server(serverId)),
  leave: (serverId: string) => sendForNothing(r.leave, server(serverId)),

  getChannels: (serverId: string) => sendAndRead(channelList, r.getChannels, server(serverId)),
  getChannelCategories: (serverId: string) => sendAndRead(categoryList, r.getChannelCategories, server(serverId)),
  createChannel: (serverId: string, body: CreateChannelBody) => sendAndRead(readChannel, r.createChannel, server(serverId), { body }),
  updateChannel: (serverId: string, channelId: string, body: UpdateChannelBody) =>
    sendAndRead(readChannel, r.updateChannel, { serverId, channelId }, { body }),
  deleteChannel: (serverId: string, channelId: string) => sendForNothing(r.deleteChannel, { serverId, channelId }),
  createCategory: (serverId: string, name: string) => sendAndRead(readCategory, r.createCategory, server(serverId), { body: { name } }),
  updateCategory: (serverId: string, categoryId: string, body: { name: string }) =>
    sendAndRead(readCategory, r.updateCategory, { serverId, categoryId }, { body }),
  deleteCategory: (serverId: string, categoryId: string) => sendForNothing(r.deleteCategory, { serverId, categoryId }),
  reorderChannelLayout: (serverId: string, body: ChannelLayoutBody) =>
    sendForNothing(r.reorderChannelLayout, server(serverId), { body }),

  getMembers: (serverId: string) => sendAndRead(memberList, r.getMembers, server(serverId)),
  getMemberDirectoryPage: (serverId: string, cursor?: string | null, limit: number = defaultMemberDirectoryLimit) =>
    sendAndRead(readMemberDirectoryPage, r.getMemberDirectoryPage, server(serverId), {
      query: cursor ? { limit, cursor } : { limit },
    }),
  getChannelReadStates: (serverId: string) => sendAndRead(readStateList, r.getChannelReadStates, server(serverId)),
  getRoles: (serverId: string) => sendAndRead(roleList, r.getRoles, server(serverId)),
  getCommands: (serverId: string) => sendAndRead(commandList, r.getCommands, server(serverId)),

  getEmojis: (serverId: string) => sendAndRead(readCustomEmojiList, r.getEmojis, server(serverId)),
  createEmojiUploadSession: (serverId: string, body: UploadRequest) =>
    sendAndRead(readUploadSession, r.createEmojiUploadSession, server(serverId), { body }),
  createEmoji: (serverId: string, body: CreateEmojiBody) => sendAndRead(readCustomEmoji, r.createEmoji, server(serverId), { body }),
  updateEmoji: (serverId: string, emojiId: string, body: { name: string }) =>
    sendAndRead(readCustomEmoji, r.updateEmoji, { serverId, emojiId }, { body }),
  deleteEmoji: (serverId: string, emojiId: string) => sendForNothing(r.deleteEmoji, { serverId, emojiId }),

  createRole: (serverId: string, body?: Partial<RoleBody>) => sendAndRead(readRole, r.createRole, server(serverId), { body: body ?? {} }),
  updateRole: (serverId: string, roleId: string, body: RoleBody) => sendAndRead(readRole, r.updateRole, { serverId, roleId }, { body }),
  deleteRole: (serverId: string, roleId: string) => sendForNothing(r.deleteRole, { serverId, roleId }),
  reorderRoles: (serverId: string, roleIds: string[]) => sendForNothing(r.reorderRoles, server(serverId), { body: { roleIds } }),

  updateMemberRoles: (serverId: string, userId: string, roleIds: string[]) =>
    sendForNothing(r.updateMemberRoles, { serverId, userId }, { body: { roleIds } }),
  updateMemberMute: (serverId: string, userId: string, isMuted: boolean) =>
    sendForNothing(r.updateMemberMute, { serverId, userId }, { body: { isMuted } }),
  applyMemberTimeout: (serverId: string, userId: string, body: MemberTimeoutBody) =>
    sendForNothing(r.applyMemberTimeout, { serverId, userId }, { body }),
  clearMemberTimeout: (serverId: string, userId: string) => sendForNothing(r.clearMemberTimeout, { serverId, userId }),
  applyMemberBan: (serverId: string, userId: string, body: MemberBanBody) =>
    sendForNothing(r.applyMemberBan, { serverId, userId }, { body }),
  clearMemberBan: (serverId: string, userId: string) => sendForNothing(r.clearMemberBan, { serverId, userId }),
  /** A null channel takes the member out of voice. */
  moveMemberVoiceChannel: (serverId: string, userId: string, channelId: string | null) =>
    sendForNothing(r.moveMemberVoiceChannel, { serverId, userId }, { body: { channelId } }),
  kickMember: (serverId: string, userId: string) => sendForNothing(r.kickMember, { serverId, userId }),
  getBans: (serverId: string) => sendAndRead(banList, r.getBans, server(serverId)),
  getModerationLogs: (serverId: string) => sendAndRead(moderationList, r.getModerationLogs, server(serverId)),

  getChannelPermissions: (serverId: string, channelId: string) =>
    sendAndRead(overrideList, r.getChannelPermissions, { serverId, channelId }),
  replaceChannelPermissions: (serverId: string, channelId: string, overrides: PermissionOverrideInput[]) =>
    sendForNothing(r.replaceChannelPermissions, { serverId, channelId }, { body: { overrides } }),
  getCategoryPermissions: (serverId: string, categoryId: string) =>
    sendAndRead(overrideList, r.getCategoryPermissions, { serverId, categoryId }),
  replaceCategoryPermissions: (serverId: string, categoryId: string, overrides: PermissionOverrideInput[]) =>
    sendForNothing(r.replaceCategoryPermissions, { serverId, categoryId }, { body: { overrides } }),

  updateOwnMentionPreference: (serverId: string, mentionsEnabled: boolean) =>
    sendAndRead(readMember, r.updateOwnMentionPreference, server(serverId), { body: { mentionsEnabled } }),
  getVoiceState: (serverId: string) => sendAndRead(voiceStateList, r.getVoiceState, server(serverId)),

  createInvite: (serverId: string, body?: CreateInviteBody) => sendAndRead(readInvite, r.createInvite, server(serverId), { body: body ?? {} }),
  getInvites: (serverId: string) => sendAndRead(inviteList, r.getInvites, server(serverId)),
  deleteInvite: (serverId: string, inviteId: string) => sendForNothing(r.deleteInvite, { serverId, inviteId }),
  sendDirectInvite: (serverId: string, body: { targetUserId: string }) =>
    sendAndRead(readDirectInviteAnswer, r.sendDirectInvite, server(serverId), { body }),
};
