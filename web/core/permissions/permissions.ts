import { compareText } from '../format/formatters';
import type { DictionaryKey } from '../i18n/dictionary';
import { translate, type Translator } from '../i18n/translate';
import { serverPermissionNames,
  type Channel,
  type PermissionName,
  type Role,
  type Server,
  type ServerMember, type UserLabel } from '../records';
import { labelSource } from '../format';

type PermissionStem<P extends string> = P extends `${infer First}${infer Rest}` ? `${Lowercase<First>}${Rest}` : P;

interface PermissionCatalogEntry<P extends PermissionName = PermissionName> {
  value: P;
  labelKey: DictionaryKey;
  descriptionKey: DictionaryKey;
}

function stemOf<P extends PermissionName>(value: P): PermissionStem<P> {
  return (value.charAt(0).toLowerCase() + value.slice(1)) as PermissionStem<P>;
}

/** The 25 permissions in catalogue order, with their dictionary keys. */
export const serverPermissionCatalog: readonly PermissionCatalogEntry[] = serverPermissionNames.map((value) => {
  const stem = stemOf(value);
  return {
    value,
    labelKey: `serverPermissions.${stem}.label`,
    descriptionKey: `serverPermissions.${stem}.description`,
  } satisfies PermissionCatalogEntry;
});

interface PermissionOption {
  value: PermissionName;
  label: string;
  description: string;
}

export function getPermissionOptions(t: Translator): PermissionOption[] {
  return serverPermissionCatalog.map((entry) => ({
    value: entry.value,
    label: t(entry.labelKey),
    description: t(entry.descriptionKey),
  }));
}

type MaybeServer = Pick<Server, 'ownerId' | 'currentUserPermissions'> | null | undefined;
type MaybeMember = ServerMember | null | undefined;
type UserId = string | null | undefined;

function isOwner(server: MaybeServer, userId: UserId): boolean {
  return !!server && typeof userId === 'string' && userId !== '' && userId === server.ownerId;
}

/** Server-wide: the owner and `Administrator` pass every permission. */
export function hasServerPermission(server: MaybeServer, permission: PermissionName, userId?: UserId): boolean {
  if (!server) return false;
  if (isOwner(server, userId)) return true;
  const granted = server.currentUserPermissions ?? [];
  return granted.includes('Administrator') || granted.includes(permission);
}

/**
 * Within a subject that carries the signed-in user's effective permissions (a
 * channel, for reactions); a subject without them holds none.
 */
export function hasMemberPermission(
  server: MaybeServer,
  subject: Pick<Channel, 'effectivePermissions'> | null | undefined,
  permission: PermissionName,
  userId?: UserId,
): boolean {
  if (!server || !subject) return false;
  if (isOwner(server, userId)) return true;
  const effective = subject.effectivePermissions ?? [];
  return effective.includes('Administrator') || effective.includes(permission);
}

/** Whether the signed-in user may change one permission where an editor works. */
export type PermissionGate = (permission: PermissionName) => boolean;

/**
 * Whether the user may grant or take away a permission, on a role or in a
 * rule: only one they hold where the change applies (`held`: the server's
 * list for a role, the channel's or category's for its rules). The owner and
 * `Administrator` hold every one.
 */
export function mayChangePermission(server: MaybeServer, held: readonly PermissionName[] | undefined, permission: PermissionName, userId?: UserId): boolean {
  if (!server) return false;
  if (isOwner(server, userId)) return true;
  const granted = held ?? [];
  return granted.includes('Administrator') || granted.includes(permission);
}

/** The server nickname when set, else the display name. */
export function getMemberDisplayName(member: Pick<ServerMember, 'nickname' | 'displayName'>): UserLabel {
  return labelSource(member.nickname).trim() !== '' ? (member.nickname as UserLabel) : member.displayName;
}

type TextCompare = (a: UserLabel, b: UserLabel) => number;

const currentLocaleCompare: TextCompare = (a, b) => compareText(a, b);

function byRank(compare: TextCompare) {
  return (a: Role, b: Role) => b.position - a.position || compare(a.name, b.name);
}

/** A new list: highest `position` first, ties by name. */
export function sortRoles<R extends Role>(roles: readonly R[], compare: TextCompare = currentLocaleCompare): R[] {
  return [...roles].sort(byRank(compare));
}

type RolesById = ReadonlyMap<string, Role>;

const indexRoles = (roles: readonly Role[]): RolesById => new Map(roles.map((role) => [role.id, role]));

// The member's known roles that count for rank, highest first.
function rankedRolesOf(member: MaybeMember, byId: RolesById, compare: TextCompare): Role[] {
  if (!member) return [];
  const own: Role[] = [];
  for (const id of new Set(member.roleIds)) {
    const role = byId.get(id);
    if (role && !role.isSystemDefault) own.push(role);
  }
  return own.sort(byRank(compare));
}

/** The member's highest role that is not the default role, or null. */
export function getTopRole(member: MaybeMember, roles: readonly Role[], compare: TextCompare = currentLocaleCompare): Role | null {
  return rankedRolesOf(member, indexRoles(roles), compare)[0] ?? null;
}

/** The position of the top role; 0 for a member with only the default role. */
export function getTopRolePosition(member: MaybeMember, roles: readonly Role[]): number {
  return getTopRole(member, roles)?.position ?? 0;
}

/** The member's highest non-default role shown separately in the members list, or null. */
export function getHoistedRole(member: MaybeMember, roles: readonly Role[], compare: TextCompare = currentLocaleCompare): Role | null {
  return rankedRolesOf(member, indexRoles(roles), compare).find((role) => role.displaySeparately) ?? null;
}

/** The colour of the member's highest non-default role that has one, or null. */
export function getMemberRoleColor(member: MaybeMember, roles: readonly Role[]): string | null {
  return rankedRolesOf(member, indexRoles(roles), currentLocaleCompare).find((role) => !!role.colorHex)?.colorHex ?? null;
}

export interface MemberGroup {
  /** "role:" + role id, `online` or `offline`. */
  key: string;
  title: UserLabel;
  members: ServerMember[];
}

interface MemberGroupingOptions {
  /** Name order; the current language's collator by default. */
  compare?: TextCompare;
  /** Group titles; the dictionary texts of the current language by default. */
  titles?: { online: string; offline: string };
}

const onlineTitleKey: DictionaryKey = 'members.group.online';
const offlineTitleKey: DictionaryKey = 'members.group.offline';

/**
 * Role groups (by rank) of the members whose highest shown-separately role
 * they are, then everyone else who is not offline, then the offline members,
 * who never appear under a role. Empty groups are left out.
 */
export function groupMembersForList(
  members: readonly ServerMember[],
  roles: readonly Role[],
  options: MemberGroupingOptions = {},
): MemberGroup[] {
  const compare = options.compare ?? currentLocaleCompare;
  const titles = options.titles ?? { online: translate(onlineTitleKey), offline: translate(offlineTitleKey) };
  const byName = (a: ServerMember, b: ServerMember) => compare(getMemberDisplayName(a), getMemberDisplayName(b));
  // Built once here: a large member list would otherwise index the roles once per member.
  const byId = indexRoles(roles);

  const roleGroups = new Map<string, { role: Role; members: ServerMember[] }>();
  const online: ServerMember[] = [];
  const offline: { member: ServerMember; rank: number }[] = [];

  for (const member of members) {
    const ranked = rankedRolesOf(member, byId, compare);
    if (member.status === 'offline') {
      offline.push({ member, rank: ranked[0]?.position ?? 0 });
      continue;
    }
    const hoisted = ranked.find((role) => role.displaySeparately);
    if (!hoisted) {
      online.push(member);
      continue;
    }
    const group = roleGroups.get(hoisted.id);
    if (group) group.members.push(member);
    else roleGroups.set(hoisted.id, { role: hoisted, members: [member] });
  }

  const groups: MemberGroup[] = [...roleGroups.values()]
    .sort((a, b) => byRank(compare)(a.role, b.role))
    .map(({ role, members: list }) => ({ key: `role:${role.id}`, title: role.name, members: list.sort(byName) }));
  if (online.length > 0) groups.push({ key: 'online', title: titles.online, members: online.sort(byName) });
  if (offline.length > 0) {
    offline.sort((a, b) => b.rank - a.rank || byName(a.member, b.member));
    groups.push({ key: 'offline', title: titles.offline, members: offline.map((entry) => entry.member) });
  }
  return groups;
}

function isSelf(target: ServerMember, userId: UserId, actor: MaybeMember): boolean {
  return (typeof userId === 'string' && target.userId === userId) || (!!actor && target.userId === actor.userId);
}

/** Whether the signed-in user may manage roles at all: the owner, or `ManageRoles` with a ranked role. */
export function canManageRoles(server: MaybeServer, userId: UserId, actor: MaybeMember, roles: readonly Role[]): boolean {
  if (isOwner(server, userId)) return true;
  if (!actor || !hasServerPermission(server, 'ManageRoles', userId)) return false;
  return getTopRolePosition(actor, roles) > 0;
}

/** Whether the signed-in user may edit a role: only roles ranked below their own top role. */
export function canEditRole(
  server: MaybeServer,
  userId: UserId,
  actor: MaybeMember,
  role: Role,
  roles: readonly Role[],
): boolean {
  if (isOwner(server, userId)) return true;
  if (!actor || !hasServerPermission(server, 'ManageRoles', userId)) return false;
  const actorTop = getTopRolePosition(actor, roles);
  return role.isSystemDefault ? actorTop > 0 : role.position < actorTop;
}

/** Whether the signed-in user may change a member's roles. */
export function canEditMemberRoles(
  server: MaybeServer,
  userId: UserId,
  actor: MaybeMember,
  target: ServerMember,
  roles: readonly Role[],
): boolean {
  if (isOwner(server, userId)) return true;
  if (!server || !actor || !hasServerPermission(server, 'ManageRoles', userId)) return false;
  if (isSelf(target, userId, actor)) return true;
  if (target.userId === server.ownerId) return false;
  return getTopRolePosition(target, roles) < getTopRolePosition(actor, roles);
}

/**
 * The common rule of kick, mute, move, ban and timeout. The owner may act on
 * everyone else; anyone else needs the permission and a strictly higher top
 * role than the target, never acting on themself or the owner. `Administrator`
 * grants the permission but not the rank.
 */
function canModerateMember(
  server: MaybeServer,
  userId: UserId,
  actor: MaybeMember,
  target: ServerMember,
  roles: readonly Role[],
  permission: PermissionName,
): boolean {
  if (!server) return false;
  if (isOwner(server, userId)) return !isSelf(target, userId, actor);
  if (!actor || isSelf(target, userId, actor)) return false;
  if (!hasServerPermission(server, permission, userId)) return false;
  if (target.userId === server.ownerId) return false;
  return getTopRolePosition(target, roles) < getTopRolePosition(actor, roles);
}

type MemberAction = (
  server: MaybeServer,
  userId: UserId,
  actor: MaybeMember,
  target: ServerMember,
  roles: readonly Role[],
) => boolean;

export const canKickMember: MemberAction = (server, userId, actor, target, roles) =>
  canModerateMember(server, userId, actor, target, roles, 'KickMembers');

export const canMuteMember: MemberAction = (server, userId, actor, target, roles) =>
  canModerateMember(server, userId, actor, target, roles, 'MuteMembers');

/** Moving oneself between voice channels needs only the permission. */
export const canMoveMember: MemberAction = (server, userId, actor, target, roles) =>
  isSelf(target, userId, actor)
    ? hasServerPermission(server, 'MoveMembers', userId)
    : canModerateMember(server, userId, actor, target, roles, 'MoveMembers');

export const canBanMember: MemberAction = (server, userId, actor, target, roles) =>
  canModerateMember(server, userId, actor, target, roles, 'BanMembers');

export const canTimeoutMember: MemberAction = (server, userId, actor, target, roles) =>
  canModerateMember(server, userId, actor, target, roles, 'TimeoutMembers');

/**
 * The roles the signed-in user may hand out, by rank, without the default
 * role: those they may edit that carry no permission they lack, since the
 * service refuses to hand out more than the giver holds.
 */
export function getAssignableRoles(
  server: MaybeServer,
  userId: UserId,
  actor: MaybeMember,
  roles: readonly Role[],
): Role[] {
  const holds = (permission: PermissionName) => isOwner(server, userId) || hasServerPermission(server, permission, userId);
  return sortRoles(roles).filter(
    (role) => !role.isSystemDefault && canEditRole(server, userId, actor, role, roles) && role.permissions.every(holds),
  );
}
