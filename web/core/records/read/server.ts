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
import { count, entries, flag, id, knownTexts, listOrEmpty, oneOf, optional, orElse, orNull, record, text, textOr, time, type Reader } from './shape';

const no = () => false;
const permissions = knownTexts(serverPermissionNames);
export const readPresence = textOr(presenceValues, 'offline');

/** A server needs its id, name, owner and age; a wrong picture reads as none, a wrong member count as 0. */
export const readServer: Reader<Server> = record<Server>(
  {
    id,
    name: text,
    ownerId: id,
    iconUrl: orNull(text),
    backgroundUrl: orNull(text),
    createdAt: time,
    memberCount: orElse(count, () => 0),
    currentUserPermissions: permissions,
  },
  { unreadableWithout: ['id', 'name', 'ownerId', 'createdAt'] },
);

/** A channel needs its id, server, name and kind; a wrong topic or category reads as none (the channel shows at the top level), a wrong position as 0. */
export const readChannel: Reader<Channel> = record<Channel>(
  {
    id,
    serverId: id,
    name: text,
    type: oneOf(['text', 'voice'] as const),
    topic: orNull(text),
    categoryId: orNull(id),
    position: orElse(count, () => 0),
    currentUserPermissions: optional(permissions),
    effectivePermissions: optional(permissions),
  },
  { unreadableWithout: ['id', 'serverId', 'name', 'type'] },
);

/** A category needs its id, server and name; a wrong position reads as 0, wrong permissions are left out. */
export const readCategory: Reader<ChannelCategory> = record<ChannelCategory>(
  {
    id,
    serverId: id,
    name: text,
    position: orElse(count, () => 0),
    currentUserPermissions: optional(permissions),
  },
  { unreadableWithout: ['id', 'serverId', 'name'] },
);

/** A member needs their id, handle, name and join time; a wrong nickname, avatar or timeout reads as none, a wrong flag as its default, a wrong role id is left out. */
export const readMember: Reader<ServerMember> = record<ServerMember>(
  {
    userId: id,
    username: text,
    displayName: text,
    nickname: orNull(text),
    avatarUrl: orNull(text),
    status: readPresence,
    roleIds: listOrEmpty(id, 'role id'),
    isMuted: orElse(flag, no),
    isTextMuted: optional(flag),
    timedOutUntil: orNull(time),
    mentionsEnabled: orElse(flag, () => true),
    isBot: orElse(flag, no),
    joinedAt: time,
  },
  { unreadableWithout: ['userId', 'username', 'displayName', 'joinedAt'] },
);

/** A page of members: a wrong cursor reads as the end. */
export const readMemberDirectoryPage: Reader<MemberDirectoryPage> = record<MemberDirectoryPage>(
  {
    members: entries(readMember, 'member'),
    nextCursor: orNull(text),
  },
  { unreadableWithout: ['members'] },
);

/** A role needs its id, name, rank and whether it is everyone's (it would count for rank otherwise); a wrong colour reads as none, a wrong flag as not. */
export const readRole: Reader<Role> = record<Role>(
  {
    id,
    name: text,
    position: count,
    colorHex: orNull(text),
    isSystemDefault: orElse(flag, no),
    displaySeparately: orElse(flag, no),
    mentionable: orElse(flag, no),
    permissions,
  },
  { unreadableWithout: ['id', 'name', 'position', 'isSystemDefault'] },
);

/** A command needs its id, name and bot; a wrong description reads as empty, a wrong picture as none, a wrong option is left out. */
export const readSlashCommand: Reader<SlashCommand> = record<SlashCommand>(
  {
    id,
    name: text,
    description: orElse(text, () => ''),
    botDisplayName: text,
    botAvatarUrl: orNull(text),
    options: listOrEmpty(record<SlashCommandOption>({ name: text, required: orElse(flag, no) }), 'command option'),
  },
  { unreadableWithout: ['id', 'name', 'botDisplayName'] },
);

/** An emoji needs its id, name and picture; a wrong flag reads as not, a wrong source is left out. */
export const readCustomEmoji: Reader<CustomEmoji> = record<CustomEmoji>(
  {
    id,
    name: text,
    imageUrl: text,
    isAnimated: orElse(flag, no),
    isExternal: orElse(flag, no),
    sourceServerName: optional(text),
  },
  { unreadableWithout: ['id', 'name', 'imageUrl'] },
);

export const readCustomEmojiList: Reader<CustomEmoji[]> = entries(readCustomEmoji, 'emoji');

/** An invite needs its limits (a wrong expiry or use limit would read as none); a wrong use count reads as 0. */
export const readInvite: Reader<Invite> = record<Invite>(
  {
    id,
    code: id,
    expiresAt: orNull(time),
    maxUses: orNull(count),
    useCount: orElse(count, () => 0),
    createdAt: time,
    creatorDisplayName: text,
  },
  { unreadableWithout: ['id', 'code', 'expiresAt', 'maxUses', 'createdAt', 'creatorDisplayName'] },
);

/** An invite preview needs its server and limits; a wrong picture reads as none, a wrong count as 0. */
export const readInvitePreview: Reader<InvitePreview> = record<InvitePreview>(
  {
    serverId: id,
    serverName: text,
    serverIconUrl: orNull(text),
    memberCount: orElse(count, () => 0),
    expiresAt: orNull(time),
    maxUses: orNull(count),
    useCount: orElse(count, () => 0),
  },
  { unreadableWithout: ['serverId', 'serverName', 'expiresAt', 'maxUses'] },
);

/** A ban needs its people, time and state; a wrong reason or lift time reads as none. */
export const readBan: Reader<Ban> = record<Ban>(
  {
    id,
    userId: id,
    username: text,
    displayName: text,
    actorDisplayName: text,
    reason: orNull(text),
    createdAt: time,
    isActive: flag,
    liftedAt: orNull(time),
  },
  { unreadableWithout: ['id', 'userId', 'username', 'displayName', 'actorDisplayName', 'createdAt', 'isActive'] },
);

/** A log entry needs its action, people and time; a wrong reason reads as none. */
export const readModerationEntry: Reader<ModerationLogEntry> = record<ModerationLogEntry>(
  {
    id,
    actionType: text,
    actorDisplayName: text,
    targetDisplayName: text,
    reason: orNull(text),
    createdAt: time,
  },
  { unreadableWithout: ['id', 'actionType', 'actorDisplayName', 'targetDisplayName', 'createdAt'] },
);

/** An override needs whom it is for; a permission name it does not know is left out. */
export const readPermissionOverride: Reader<PermissionOverride> = record<PermissionOverride>(
  {
    id,
    targetType: oneOf(['Everyone', 'Role', 'Member'] as const),
    targetRoleId: orNull(id),
    targetUserId: orNull(id),
    allowPermissions: permissions,
    denyPermissions: permissions,
  },
  { unreadableWithout: ['id', 'targetType', 'targetRoleId', 'targetUserId'] },
);

/** A voice participant needs their id; a wrong name reads as empty, a wrong avatar as none. */
export const readVoiceParticipantEntry: Reader<VoiceParticipantEntry> = record<VoiceParticipantEntry>(
  {
    userId: id,
    displayName: orElse(text, () => ''),
    avatarUrl: orNull(text),
  },
  { unreadableWithout: ['userId'] },
);

/** Who is in a voice channel: a participant that does not fit is left out. */
export const readVoiceChannelState: Reader<VoiceChannelState> = record<VoiceChannelState>(
  {
    channelId: id,
    participants: listOrEmpty(readVoiceParticipantEntry, 'voice participant'),
  },
  { unreadableWithout: ['channelId'] },
);

/** Entries that do not fit are left out, so one bad entry does not empty the call. */
export const readVoiceParticipantList: Reader<VoiceParticipantEntry[]> = entries(readVoiceParticipantEntry, 'voice participant');

/** A join answer needs its token and address; a wrong participant list or flag is left out (its default holds). */
export const readVoiceJoinResponse: Reader<VoiceJoinResponse> = record<VoiceJoinResponse>(
  {
    token: id,
    url: id,
    participants: optional(readVoiceParticipantList),
    canPublishMicrophone: optional(flag),
    canShareScreen: optional(flag),
  },
  { unreadableWithout: ['token', 'url'] },
);
