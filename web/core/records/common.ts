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

declare const labelMark: unique symbol;

/** Stands for a label's text to the compiler; no value of it exists. */
interface UnreadLabel {
  readonly [labelMark]: true;
}

/**
 * A name, handle, file name or link text as a record carries it: other
 * people's text. It takes a plain text, but gives none back: no string method,
 * template or `+` reads it, and neither React nor an attribute takes it, so the
 * compiler stops every place that would draw one raw. The label form
 * (`labelText`, `isolateText`, `Label`) turns it into text for the screen;
 * `labelSource` gives the text as sent, for comparing, searching and sending back.
 */
export type UserLabel = string | (symbol & UnreadLabel);
