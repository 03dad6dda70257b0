// The members and roles a text mentions, selected so narrowly that a presence
// change or a new member re-renders nothing: the selection is a text that only
// changes when a mentioned name, role or colour does.
import { useMemo } from 'react';
import type { Role, ServerMember } from '../../core/records';
import { useServerStore, type ServerState } from '../../core/stores';
import { mentionedIds } from './mentionCodec';

type LookupMember = Pick<ServerMember, 'userId' | 'nickname' | 'displayName' | 'roleIds'>;
type LookupRole = Pick<Role, 'id' | 'name' | 'colorHex' | 'position' | 'isSystemDefault'>;

interface MentionLookup {
  serverId: string | null;
  members: LookupMember[];
  roles: LookupRole[];
}

const emptyLookup: MentionLookup = { serverId: null, members: [], roles: [] };
const noIds = { users: [] as string[], roles: [] as string[] };

function selectLookup(state: ServerState, ids: { users: string[]; roles: string[] }): string {
  const serverId = state.activeServerId;
  if (!serverId) return '';
  const allMembers = state.members[serverId] ?? [];
  const allRoles = state.roles[serverId] ?? [];
  const members: LookupMember[] = [];
  const roleIds = new Set(ids.roles);
  for (const userId of ids.users) {
    const member = allMembers.find((entry) => entry.userId === userId);
    if (!member) continue;
    members.push({ userId, nickname: member.nickname, displayName: member.displayName, roleIds: member.roleIds });
    for (const roleId of member.roleIds) roleIds.add(roleId);
  }
  const roles = allRoles
    .filter((role) => roleIds.has(role.id))
    .map(({ id, name, colorHex, position, isSystemDefault }) => ({ id, name, colorHex, position, isSystemDefault }));
  return JSON.stringify({ serverId, members, roles });
}

/** `contents` are stored texts (the message and, say, the message it replies to). */
export function useMentionLookup(...contents: Array<string | null | undefined>): MentionLookup {
  const joined = contents.filter(Boolean).join('\n');
  const ids = useMemo(() => {
    const found = mentionedIds(joined);
    return found.users.length === 0 && found.roles.length === 0 ? noIds : found;
  }, [joined]);
  const hasMentions = ids !== noIds;
  const selected = useServerStore((state) => (hasMentions ? selectLookup(state, ids) : ''));
  return useMemo(() => (selected ? (JSON.parse(selected) as MentionLookup) : emptyLookup), [selected]);
}
