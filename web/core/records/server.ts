import type { Id, ImageUrl, IsoDateTime, PermissionName, Presence, UserLabel } from './common';

export interface Server {
  id: Id;
  name: UserLabel;
  /** The owner passes every permission check. */
  ownerId: Id;
  iconUrl: ImageUrl | null;
  /** Banner picture. */
  backgroundUrl: ImageUrl | null;
  createdAt: IsoDateTime;
  memberCount: number;
  /** What the signed-in user may do server-wide. */
  currentUserPermissions: PermissionName[];
}

export type ChannelType = 'text' | 'voice';

export interface Channel {
  id: Id;
  serverId: Id;
  name: UserLabel;
  type: ChannelType;
  /** Topic line of a text channel. */
  topic: UserLabel | null;
  /** Null at the top level. */
  categoryId: Id | null;
  /** Order within its category (or the top level), ascending. */
  position: number;
  /** What the signed-in user may do in this channel; missing means none. */
  currentUserPermissions?: PermissionName[];
  /** The signed-in user's effective permissions here, read for reactions; missing means none. */
  effectivePermissions?: PermissionName[];
}

export interface ChannelCategory {
  id: Id;
  serverId: Id;
  name: UserLabel;
  /** Order among the categories and the top-level channels, ascending. */
  position: number;
  /** What the signed-in user holds under the category's rules; missing means none. */
  currentUserPermissions?: PermissionName[];
}

export interface ServerMember {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  /** Name in this server; shown instead of `displayName` when set. */
  nickname: UserLabel | null;
  avatarUrl: ImageUrl | null;
  status: Presence;
  roleIds: Id[];
  /** Muted server-wide in voice. */
  isMuted: boolean;
  /** Muted server-wide in text; kept current by the hub. */
  isTextMuted?: boolean;
  timedOutUntil: IsoDateTime | null;
  /** Whether the member receives mention notifications from this server. */
  mentionsEnabled: boolean;
  isBot: boolean;
  joinedAt: IsoDateTime;
}

/** Answer of the member directory. */
export interface MemberDirectoryPage {
  members: ServerMember[];
  /** Null at the end. */
  nextCursor: string | null;
}

export interface Role {
  id: Id;
  name: UserLabel;
  /** A higher position ranks higher. */
  position: number;
  /** "#" and six hexadecimal digits. */
  colorHex: string | null;
  /** The role every member has ("@everyone"); never counts for rank or colour. */
  isSystemDefault: boolean;
  /** Members whose highest such role this is are grouped under it in the members list. */
  displaySeparately: boolean;
  mentionable: boolean;
  permissions: PermissionName[];
}

export interface SlashCommandOption {
  name: UserLabel;
  required: boolean;
}

/** A bot's command in a server. */
export interface SlashCommand {
  id: Id;
  /** Typed after "/". */
  name: UserLabel;
  description: UserLabel;
  botDisplayName: UserLabel;
  botAvatarUrl: ImageUrl | null;
  options: SlashCommandOption[];
}

export interface CustomEmoji {
  id: Id;
  name: UserLabel;
  imageUrl: ImageUrl;
  isAnimated: boolean;
  /** Comes from another server. */
  isExternal: boolean;
  /** The server it comes from. */
  sourceServerName?: UserLabel;
}

export interface Invite {
  id: Id;
  code: string;
  /** Null for no expiry. */
  expiresAt: IsoDateTime | null;
  maxUses: number | null;
  useCount: number;
  createdAt: IsoDateTime;
  creatorDisplayName: UserLabel;
}

/** Answer of the invite look-up. */
export interface InvitePreview {
  serverId: Id;
  serverName: UserLabel;
  serverIconUrl: ImageUrl | null;
  memberCount: number;
  expiresAt: IsoDateTime | null;
  maxUses: number | null;
  useCount: number;
}

export interface Ban {
  id: Id;
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  /** Who banned. */
  actorDisplayName: UserLabel;
  reason: string | null;
  createdAt: IsoDateTime;
  isActive: boolean;
  liftedAt: IsoDateTime | null;
}

type KnownModerationAction = 'timeout' | 'timeout_cleared' | 'ban' | 'ban_lifted' | 'kick' | 'mute';

export interface ModerationLogEntry {
  id: Id;
  /** One of the known actions; any other value is shown unchanged. */
  actionType: KnownModerationAction | (string & {});
  actorDisplayName: UserLabel;
  targetDisplayName: UserLabel;
  reason: string | null;
  createdAt: IsoDateTime;
}

export type PermissionOverrideTargetType = 'Everyone' | 'Role' | 'Member';

/** One override row of a channel or a category, as requests send it. */
export interface PermissionOverrideInput {
  targetType: PermissionOverrideTargetType;
  /** Set for `Role`. */
  targetRoleId: Id | null;
  /** Set for `Member`. */
  targetUserId: Id | null;
  allowPermissions: PermissionName[];
  denyPermissions: PermissionName[];
}

/** An override row as answers carry it. */
export interface PermissionOverride extends PermissionOverrideInput {
  id: Id;
}
