// What to offer after "@": roles always, members once a letter is typed.
import { compareText, labelText, toLocaleLower, labelSource } from '../../core/format';
import { translate } from '../../core/i18n';
import { getMemberDisplayName, getMemberRoleColor } from '../../core/permissions';
import type { Presence, Role, ServerMember, UserLabel } from '../../core/records';
import type { MentionType } from './mentionCodec';

export interface MentionSuggestion {
  id: string;
  type: MentionType;
  label: UserLabel;
  secondaryLabel: string | null;
  avatarUrl: string | null;
  colorHex: string | null;
  status: Presence | null;
  roleIds?: string[];
}

export interface MentionSection {
  key: 'users' | 'roles';
  title: string;
  items: MentionSuggestion[];
}

const maxUsers = 8;
const maxRolesBare = 8;
const maxRolesFiltered = 5;

export function buildMentionSuggestions(
  members: readonly ServerMember[],
  roles: readonly Role[],
  query: string,
  currentUserId: string | null | undefined,
): MentionSection[] {
  const q = toLocaleLower(query.trim());
  const startsWithQuery = (text: UserLabel | null | undefined) => toLocaleLower(labelSource(text)).startsWith(q) && labelSource(text) !== '';

  const roleItems = roles
    .filter((role) => role.mentionable && !role.isSystemDefault && (q === '' || startsWithQuery(role.name)))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name))
    .slice(0, q === '' ? maxRolesBare : maxRolesFiltered)
    .map<MentionSuggestion>((role) => ({
      id: role.id,
      type: 'role',
      label: role.name,
      secondaryLabel: translate('mentions.roleTypeLabel'),
      avatarUrl: null,
      colorHex: role.colorHex,
      status: null,
    }));

  const userItems =
    q === ''
      ? []
      : members
          .filter(
            (member) =>
              member.userId !== currentUserId &&
              member.mentionsEnabled &&
              (startsWithQuery(member.nickname) || startsWithQuery(member.displayName) || startsWithQuery(member.username)),
          )
          .map((member) => ({ member, label: getMemberDisplayName(member) }))
          .sort((a, b) => compareText(a.label, b.label))
          .slice(0, maxUsers)
          .map<MentionSuggestion>(({ member, label }) => ({
            id: member.userId,
            type: 'user',
            label,
            secondaryLabel: `@${labelText(member.username, 'handle')}`,
            avatarUrl: member.avatarUrl,
            colorHex: getMemberRoleColor(member, roles),
            status: member.status,
            roleIds: member.roleIds,
          }));

  const sections: MentionSection[] = [];
  if (userItems.length > 0) sections.push({ key: 'users', title: translate('mentions.section.users'), items: userItems });
  if (roleItems.length > 0) sections.push({ key: 'roles', title: translate('mentions.section.roles'), items: roleItems });
  return sections;
}
