import type {
  Ban,
  Channel,
  ChannelCategory,
  ChannelType,
  CustomEmoji,
  Invite,
  MemberDirectoryPage,
  ModerationLogEntry,
  PermissionName,
  PermissionOverride,
  PermissionOverrideInput,
  ReadStateSnapshot,
  Role,
  Server,
  ServerMember,
  ServerVoiceState,
  SlashCommand,
  UploadSession,
} from '../../records';
import { send, sendForNothing } from '../client';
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

export const serverApi = {
  getAll: () => send<Server[]>(r.getAll),
  getServer: (serverId: string) => send<Server>(r.getServer, server(serverId)),
  create: (name: string) => send<Server>(r.create, {}, { body: { name } }),
  update: (serverId: string, body: { name: string }) => send<Server>(r.update, server(serverId), { body }),
  createIconUploadSession: (serverId: string, body: UploadRequest) =>
    send<UploadSession>(r.createIconUploadSession, server(serverId), { body }),
  finalizeIconUpload: (serverId: string, body: ObjectKeyBody) => send<Server>(r.finalizeIconUpload, server(serverId), { body }),
  deleteIcon: (serverId: string) => send<Server>(r.deleteIcon, server(serverId)),
  createBackgroundUploadSession: (serverId: string, body: UploadRequest) =>
    send<UploadSession>(r.createBackgroundUploadSession, server(serverId), { body }),
  finalizeBackgroundUpload: (serverId: string, body: ObjectKeyBody) =>
    send<Server>(r.finalizeBackgroundUpload, server(serverId), { body }),
  deleteBackground: (serverId: string) => send<Server>(r.deleteBackground, server(serverId)),
  delete: (serverId: string) => sendForNothing(r.delete, server(serverId)),
  leave: (serverId: string) => sendForNothing(r.leave, server(serverId)),

  getChannels: (serverId: string) => send<Channel[]>(r.getChannels, server(serverId)),
  getChannelCategories: (serverId: string) => send<ChannelCategory[]>(r.getChannelCategories, server(serverId)),
  createChannel: (serverId: string, body: CreateChannelBody) => send<Channel>(r.createChannel, server(serverId), { body }),
  updateChannel: (serverId: string, channelId: string, body: UpdateChannelBody) =>
    send<Channel>(r.updateChannel, { serverId, channelId }, { body }),
  deleteChannel: (serverId: string, channelId: string) => sendForNothing(r.deleteChannel, { serverId, channelId }),
  createCategory: (serverId: string, name: string) => send<ChannelCategory>(r.createCategory, server(serverId), { body: { name } }),
  updateCategory: (serverId: string, categoryId: string, body: { name: string }) =>
    send<ChannelCategory>(r.updateCategory, { serverId, categoryId }, { body }),
  deleteCategory: (serverId: string, categoryId: string) => sendForNothing(r.deleteCategory, { serverId, categoryId }),
  reorderChannelLayout: (serverId: string, body: ChannelLayoutBody) =>
    sendForNothing(r.reorderChannelLayout, server(serverId), { body }),

  getMembers: (serverId: string) => send<ServerMember[]>(r.getMembers, server(serverId)),
  getMemberDirectoryPage: (serverId: string, cursor?: string | null, limit: number = defaultMemberDirectoryLimit) =>
    send<MemberDirectoryPage>(r.getMemberDirectoryPage, server(serverId), {
      query: cursor ? { limit, cursor } : { limit },
    }),
  getChannelReadStates: (serverId: string) => send<ReadStateSnapshot[]>(r.getChannelReadStates, server(serverId)),
  getRoles: (serverId: string) => send<Role[]>(r.getRoles, server(serverId)),
  getCommands: (serverId: string) => send<SlashCommand[]>(r.getCommands, server(serverId)),

  getEmojis: (serverId: string) => send<CustomEmoji[]>(r.getEmojis, server(serverId)),
  createEmojiUploadSession: (serverId: string, body: UploadRequest) =>
    send<UploadSession>(r.createEmojiUploadSession, server(serverId), { body }),
  createEmoji: (serverId: string, body: CreateEmojiBody) => send<CustomEmoji>(r.createEmoji, server(serverId), { body }),
  updateEmoji: (serverId: string, emojiId: string, body: { name: string }) =>
    send<CustomEmoji>(r.updateEmoji, { serverId, emojiId }, { body }),
  deleteEmoji: (serverId: string, emojiId: string) => sendForNothing(r.deleteEmoji, { serverId, emojiId }),

  createRole: (serverId: string, body?: Partial<RoleBody>) => send<Role>(r.createRole, server(serverId), { body: body ?? {} }),
  updateRole: (serverId: string, roleId: string, body: RoleBody) => send<Role>(r.updateRole, { serverId, roleId }, { body }),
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
  getBans: (serverId: string) => send<Ban[]>(r.getBans, server(serverId)),
  getModerationLogs: (serverId: string) => send<ModerationLogEntry[]>(r.getModerationLogs, server(serverId)),

  getChannelPermissions: (serverId: string, channelId: string) =>
    send<PermissionOverride[]>(r.getChannelPermissions, { serverId, channelId }),
  replaceChannelPermissions: (serverId: string, channelId: string, overrides: PermissionOverrideInput[]) =>
    sendForNothing(r.replaceChannelPermissions, { serverId, channelId }, { body: { overrides } }),
  getCategoryPermissions: (serverId: string, categoryId: string) =>
    send<PermissionOverride[]>(r.getCategoryPermissions, { serverId, categoryId }),
  replaceCategoryPermissions: (serverId: string, categoryId: string, overrides: PermissionOverrideInput[]) =>
    sendForNothing(r.replaceCategoryPermissions, { serverId, categoryId }, { body: { overrides } }),

  updateOwnMentionPreference: (serverId: string, mentionsEnabled: boolean) =>
    send<ServerMember>(r.updateOwnMentionPreference, server(serverId), { body: { mentionsEnabled } }),
  getVoiceState: (serverId: string) => send<ServerVoiceState>(r.getVoiceState, server(serverId)),

  createInvite: (serverId: string, body?: CreateInviteBody) => send<Invite>(r.createInvite, server(serverId), { body: body ?? {} }),
  getInvites: (serverId: string) => send<Invite[]>(r.getInvites, server(serverId)),
  deleteInvite: (serverId: string, inviteId: string) => sendForNothing(r.deleteInvite, { serverId, inviteId }),
  sendDirectInvite: (serverId: string, body: { targetUserId: string }) =>
    send<DirectInviteAnswer>(r.sendDirectInvite, server(serverId), { body }),
};
