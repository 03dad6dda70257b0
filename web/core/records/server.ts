import type { Id, ImageUrl, IsoDateTime, PermissionName, Presence } from './common';

export interface Server {
  id: Id;
  name: string;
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
  name: string;
  type: ChannelType;
  /** Topic line of a text channel. */
  topic: string | null;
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
  name: string;
  /** Order among the categories and the top-level channels, ascending. */
  position: number;
  /** What the signed-in user holds under the category's rules; missing means none. */
  currentUserPermissions?: PermissionName[];
}

export interface ServerMember {
  userId: Id;
  username: string;
  displayName: string;
  /** Name in this server; shown instead of `displayName` when set. */
  nickname: string | null;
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
  name: string;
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
  name: string;
  required: boolean;
}

/** A bot's command in a server. */
export interface SlashCommand {
  id: Id;
  /** Typed after "/". */
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl: ImageUrl | null;
  options: SlashCommandOption[];
}

export interface CustomEmoji {
  id: Id;
  name: string;
  imageUrl: ImageUrl;
  isAnimated: boolean;
  /** Comes from another server. */
  isExternal: boolean;
  /** The server it comes from. */
  sourceServerName?: string;
}

export interface Invite {
  id: Id;
  code: string;
  /** Null for no expiry. */
  expiresAt: IsoDateTime | null;
  maxUses: number | null;
  useCount: number;
  createdAt: IsoDateTime;
  creatorDisplayName: string;
}

/** Answer of the invite look-up. */
export interface InvitePreview {
  serverId: Id;
  serverName: string;
  serverIconUrl: ImageUrl | null;
  memberCount: number;
  expiresAt: IsoDateTime | null;
  maxUses: number | null;
  useCount: number;
}

export interface Ban {
  id: Id;
  userId: Id;
  username: string;
  displayName: string;
  /** Who banned. */
  actorDisplayName: string;
  reason: string | null;
  createdAt: IsoDateTime;
  isActive: boolean;
  liftedAt: IsoDateTime | null;
}

export type KnownModerationAction = 'timeout' | 'timeout_cleared' | 'ban' | 'ban_lifted' | 'kick' | 'mute';

export interface ModerationLogEntry {
  id: Id;
  /** One of the known actions; any other value is shown unchanged. */
  actionType: KnownModerationAction | (string & {});
  actorDisplayName: string;
  targetDisplayName: string;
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
