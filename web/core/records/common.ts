// Conventions shared by every record the service exchanges with the client.

/** A UUID text. Invite codes are plain texts, not ids. */
export type Id = string;

/** An ISO-8601 point in time. */
export type IsoDateTime = string;

/** An image address in the service's storage, loaded by the view directly. */
export type ImageUrl = string;

/** The four presence values; anything else the service sends reads as `offline`. */
export type Presence = 'online' | 'idle' | 'dnd' | 'offline';

export const presenceValues: readonly Presence[] = ['online', 'idle', 'dnd', 'offline'];

/** Every permission a role, a channel override or the signed-in user can hold, in catalogue order. */
export const serverPermissionNames = [
  'Administrator',
  'ManageServerSettings',
  'CreateInvites',
  'ManageInvites',
  'CreateChannels',
  'EditChannels',
  'DeleteChannels',
  'ManageChannelOrder',
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageMessages',
  'AddReactions',
  'ManageReactions',
  'ManageCustomEmoji',
  'UseExternalEmoji',
  'BanMembers',
  'TimeoutMembers',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
] as const;

export type PermissionName = (typeof serverPermissionNames)[number];
