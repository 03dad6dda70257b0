// The permission override record and the edits every override editor shares:
// a permission stands in at most one of a rule's two lists.
import type { Translator } from '../../core/i18n';
import type { PermissionName, PermissionOverrideInput } from '../../core/records';

export type PermissionSide = 'allow' | 'deny';

/** Exactly the five fields of a rule, in order, with fresh lists; anything else the service sent is dropped. */
export function normalizeOverrideRow(row: PermissionOverrideInput): PermissionOverrideInput {
  return {
    targetType: row.targetType,
    targetRoleId: row.targetRoleId,
    targetUserId: row.targetUserId,
    allowPermissions: [...row.allowPermissions],
    denyPermissions: [...row.denyPermissions],
  };
}

/** On `side`, the permission leaves the list if it is there, else joins it at the end; it always leaves the other list. */
export function togglePermissionState<R extends PermissionOverrideInput>(row: R, permission: PermissionName, side: PermissionSide): R {
  const [own, other] = side === 'allow' ? (['allowPermissions', 'denyPermissions'] as const) : (['denyPermissions', 'allowPermissions'] as const);
  const list = row[own];
  return {
    ...row,
    [own]: list.includes(permission) ? list.filter((entry) => entry !== permission) : [...list, permission],
    [other]: row[other].filter((entry) => entry !== permission),
  };
}

/** A rule may be removed or given another target only when each permission it names may change. */
export function mayChangeWholeRule(row: Pick<PermissionOverrideInput, 'allowPermissions' | 'denyPermissions'>, mayChange: (permission: PermissionName) => boolean): boolean {
  return [...row.allowPermissions, ...row.denyPermissions].every(mayChange);
}

interface PermissionGroup {
  title: string;
  description: string;
  permissions: PermissionName[];
}

const groups = [
  ['server', ['Administrator', 'ManageServerSettings', 'CreateChannels', 'EditChannels', 'DeleteChannels', 'ManageChannelOrder', 'ManageRoles']],
  ['invites', ['CreateInvites', 'ManageInvites']],
  ['moderation', ['KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers', 'ManageMessages', 'MoveMembers']],
  ['reactions', ['AddReactions', 'ManageReactions', 'ManageCustomEmoji', 'UseExternalEmoji']],
  ['channel', ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream']],
] as const satisfies ReadonlyArray<readonly [string, readonly PermissionName[]]>;

/** The five groups the full editor shows; together they hold every permission once. */
export function permissionGroups(t: Translator): PermissionGroup[] {
  return groups.map(([group, permissions]) => ({
    title: t(`serverSettings.permissions.group.${group}.title`),
    description: t(`serverSettings.permissions.group.${group}.body`),
    permissions: [...permissions],
  }));
}
