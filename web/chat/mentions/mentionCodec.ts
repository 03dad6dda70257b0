// Stored message text names members and roles by id tokens; people read and
// edit "@" and a name. This module turns one form into the other.
import { translate } from '../../core/i18n';
import { getMemberDisplayName, getMemberRoleColor } from '../../core/permissions';
import type { Role, ServerMember, UserLabel } from '../../core/records';
import { labelText } from '../../core/format';

export type MentionType = 'user' | 'role';

/** A mention inside display text: "@" at `start`, the label up to `end` (UTF-16 indices). */
export interface MentionRange {
  id: string;
  type: MentionType;
  label: string;
  start: number;
  end: number;
}

export type MentionSegment =
  | { type: 'text'; value: string; key: string }
  | { type: 'mention'; mentionType: MentionType; id: string; label: UserLabel; colorHex: string | null; key: string };

/** The id is exactly a UUID's 36 characters; anything else is plain text. */
const mentionTokenPattern = /<@(&?)([0-9a-fA-F-]{36})>/g;

type MemberLike = Pick<ServerMember, 'userId' | 'nickname' | 'displayName' | 'roleIds'>;
type RoleLike = Pick<Role, 'id' | 'name' | 'colorHex' | 'position' | 'isSystemDefault'>;

function formatMentionToken(type: MentionType, id: string): string {
  return type === 'role' ? `<@&${id}>` : `<@${id}>`;
}

interface Token {
  index: number;
  length: number;
  type: MentionType;
  id: string;
}

function* tokensOf(content: string): Generator<Token> {
  for (const match of content.matchAll(mentionTokenPattern)) {
    yield { index: match.index, length: match[0].length, type: match[1] === '&' ? 'role' : 'user', id: match[2]! };
  }
}

function userLabel(members: readonly MemberLike[], id: string): UserLabel {
  const member = members.find((entry) => entry.userId === id);
  return member ? getMemberDisplayName(member) : translate('mentions.labelFallback');
}

function roleLabel(roles: readonly RoleLike[], id: string): UserLabel {
  return roles.find((role) => role.id === id)?.name ?? translate('mentions.roleFallback');
}

function labelOf(token: Token, members: readonly MemberLike[], roles: readonly RoleLike[]): UserLabel {
  return token.type === 'role' ? roleLabel(roles, token.id) : userLabel(members, token.id);
}

/** Stored content to display text with the ranges of its mentions. */
export function decodeMentions(
  content: string,
  members: readonly MemberLike[],
  roles: readonly RoleLike[],
): { value: string; mentions: MentionRange[] } {
  let value = '';
  let cursor = 0;
  const mentions: MentionRange[] = [];
  for (const token of tokensOf(content)) {
    value += content.slice(cursor, token.index);
    // The composer shows the label in its shown form, and the range keeps what it shows.
    const label = labelText(labelOf(token, members, roles));
    const start = value.length;
    value += `@${label}`;
    mentions.push({ id: token.id, type: token.type, label, start, end: value.length });
    cursor = token.index + token.length;
  }
  return { value: value + content.slice(cursor), mentions };
}

/** Display text back to stored content: each range's characters become its token. */
export function encodeMentions(value: string, mentions: readonly MentionRange[]): string {
  if (mentions.length === 0) return value;
  const sorted = [...mentions].sort((a, b) => a.start - b.start);
  let out = '';
  let cursor = 0;
  for (const range of sorted) {
    if (range.start < cursor || range.end > value.length) continue;
    out += value.slice(cursor, range.start) + formatMentionToken(range.type, range.id);
    cursor = range.end;
  }
  return out + value.slice(cursor);
}

/** Stored content cut into text and mention segments for drawing. */
export function tokenizeMentions(
  content: string,
  members: readonly MemberLike[],
  roles: readonly RoleLike[],
): MentionSegment[] {
  const segments: MentionSegment[] = [];
  let cursor = 0;
  const pushText = (value: string) => {
    if (value) segments.push({ type: 'text', value, key: `text:${segments.length}` });
  };
  for (const token of tokensOf(content)) {
    pushText(content.slice(cursor, token.index));
    let colorHex: string | null = null;
    if (token.type === 'role') {
      colorHex = roles.find((role) => role.id === token.id)?.colorHex ?? null;
    } else {
      const member = members.find((entry) => entry.userId === token.id);
      colorHex = member ? getMemberRoleColor(member as ServerMember, roles as Role[]) : null;
    }
    segments.push({
      type: 'mention',
      mentionType: token.type,
      id: token.id,
      label: labelOf(token, members, roles),
      colorHex,
      key: `mention:${segments.length}`,
    });
    cursor = token.index + token.length;
  }
  pushText(content.slice(cursor));
  return segments;
}

/** The ids a content mentions, users and roles apart. */
export function mentionedIds(content: string): { users: string[]; roles: string[] } {
  const users = new Set<string>();
  const roles = new Set<string>();
  for (const token of tokensOf(content)) (token.type === 'role' ? roles : users).add(token.id);
  return { users: [...users], roles: [...roles] };
}

export { safeColour } from '../../core/format/colour';
