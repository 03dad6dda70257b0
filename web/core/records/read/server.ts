import { presenceValues, serverPermissionNames } from '../common';
import type {
  Ban,
  Channel,
  ChannelCategory,
  CustomEmoji,
  Invite,
  InvitePreview,
  MemberDirectoryPage,
  ModerationLogEntry,
  PermissionOverride,
  Role,
  Server,
  ServerMember,
  SlashCommand,
  SlashCommandOption,
} from '../server';
import type { VoiceChannelState, VoiceJoinResponse, VoiceParticipantEntry } from '../voice';
import { count, entries, flag, id, knownTexts, list, listOrEmpty, oneOf, optional, orElse, orNull, record, text, textOr, time, type Reader } from './shape';

const no = () => false;
const permissions = knownTexts(serverPermissionNames);
export const readPresence = textOr(presenceValues, 'offline');

export const readServer: Reader<Server> = record<Server>({
  id,
  name: text,
  ownerId: id,
  iconUrl: orNull(text),
  backgroundUrl: orNull(text),
  createdAt: time,
  memberCount: orElse(count, () => 0),
  currentUserPermissions: permissions,
});

export const readChannel: Reader<Channel> = record<Channel>({
  id,
  serverId: id,
  name: text,
  type: oneOf(['text', 'voice'] as const),
  topic: orNull(text),
  categoryId: orNull(id),
  position: count,
  currentUserPermissions: optional(permissions),
  effectivePermissions: optional(permissions),
});

export const readCategory: Reader<ChannelCategory> = record<ChannelCategory>({ id, serverId: id, name: text, position: count, currentUserPermissions: optional(permissions) });

export const readMember: Reader<ServerMember> = record<ServerMember>({
  userId: id,
  username: text,
  displayName: text,
  nickname: orNull(text),
  avatarUrl: orNull(text),
  status: readPresence,
  roleIds: listOrEmpty(id),
  isMuted: orElse(flag, no),
  isTextMuted: optional(flag),
  timedOutUntil: orNull(time),
  mentionsEnabled: orElse(flag, () => true),
  isBot: orElse(flag, no),
  joinedAt: time,
});

export const readMemberDirectoryPage: Reader<MemberDirectoryPage> = record<MemberDirectoryPage>({
  members: entries(readMember, 'member'),
  nextCursor: orNull(text),
});

export const readRole: Reader<Role> = record<Role>({
  id,
  name: text,
  position: count,
  colorHex: orNull(text),
  isSystemDefault: orElse(flag, no),
  displaySeparately: orElse(flag, no),
  mentionable: orElse(flag, no),
  permissions,
});

export const readSlashCommand: Reader<SlashCommand> = record<SlashCommand>({
  id,
  name: text,
  description: orElse(text, () => ''),
  botDisplayName: text,
  botAvatarUrl: orNull(text),
  options: listOrEmpty(record<SlashCommandOption>({ name: text, required: orElse(flag, no) })),
});

export const readCustomEmoji: Reader<CustomEmoji> = record<CustomEmoji>({
  id,
  name: text,
  imageUrl: text,
  isAnimated: orElse(flag, no),
  isExternal: orElse(flag, no),
  sourceServerName: optional(text),
});

export const readCustomEmojiList: Reader<CustomEmoji[]> = entries(readCustomEmoji, 'emoji');

export const readInvite: Reader<Invite> = record<Invite>({
  id,
  code: id,
  expiresAt: orNull(time),
  maxUses: orNull(count),
  useCount: orElse(count, () => 0),
  createdAt: time,
  creatorDisplayName: text,
});

export const readInvitePreview: Reader<InvitePreview> = record<InvitePreview>({
  serverId: id,
  serverName: text,
  serverIconUrl: orNull(text),
  memberCount: orElse(count, () => 0),
  expiresAt: orNull(time),
  maxUses: orNull(count),
  useCount: orElse(count, () => 0),
});

export const readBan: Reader<Ban> = record<Ban>({
  id,
  userId: id,
  username: text,
  displayName: text,
  actorDisplayName: text,
  reason: orNull(text),
  createdAt: time,
  isActive: flag,
  liftedAt: orNull(time),
});

export const readModerationEntry: Reader<ModerationLogEntry> = record<ModerationLogEntry>({
  id,
  actionType: text,
  actorDisplayName: text,
  targetDisplayName: text,
  reason: orNull(text),
  createdAt: time,
});

export const readPermissionOverride: Reader<PermissionOverride> = record<PermissionOverride>({
  id,
  targetType: oneOf(['Everyone', 'Role', 'Member'] as const),
  targetRoleId: orNull(id),
  targetUserId: orNull(id),
  allowPermissions: permissions,
  denyPermissions: permissions,
});

export const readVoiceParticipantEntry: Reader<VoiceParticipantEntry> = record<VoiceParticipantEntry>({
  userId: id,
  displayName: orElse(text, () => ''),
  avatarUrl: orNull(text),
});

export const readVoiceChannelState: Reader<VoiceChannelState> = record<VoiceChannelState>({
  channelId: id,
  participants: list(readVoiceParticipantEntry),
});

/** Entries that do not fit are left out, so one bad entry does not empty the call. */
export const readVoiceParticipantList: Reader<VoiceParticipantEntry[]> = entries(readVoiceParticipantEntry, 'voice participant');

export const readVoiceJoinResponse: Reader<VoiceJoinResponse> = record<VoiceJoinResponse>({
  token: id,
  url: id,
  participants: optional(readVoiceParticipantList),
  canPublishMicrophone: optional(flag),
  canShareScreen: optional(flag),
});
