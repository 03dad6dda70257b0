// The rows of the sidebar's compact override editor: an "@everyone" row first,
// at most one row per target, and rows without any permission left unsent.
import type { CSSProperties } from 'react';
import type { Translator } from '../../core/i18n';
import type { PermissionName, PermissionOverride, PermissionOverrideInput, Role, ServerMember, UserLabel } from '../../core/records';
import { normalizeOverrideRow, togglePermissionState, type PermissionSide } from '../overrides/overrideRules';

export interface OverrideRow extends PermissionOverrideInput {
  key: string;
}

export function trimOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

function everyoneOverrideRow(): OverrideRow {
  return { key: 'everyone', targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: [] };
}

function overrideRowFromRecord(record: PermissionOverride): OverrideRow {
  return { key: record.id, ...normalizeOverrideRow(record) };
}

/** The stored rules as rows: the first "Everyone" rule (or a blank one), then the others as received. */
export function rowsFromRecords(records: readonly PermissionOverride[]): OverrideRow[] {
  const everyone = records.find((record) => record.targetType === 'Everyone');
  const others = records.filter((record) => record.targetType !== 'Everyone');
  return [everyone ? overrideRowFromRecord(everyone) : everyoneOverrideRow(), ...others.map(overrideRowFromRecord)];
}

const sameTarget = (a: PermissionOverrideInput, b: PermissionOverrideInput) =>
  a.targetType === b.targetType && a.targetRoleId === b.targetRoleId && a.targetUserId === b.targetUserId;

/** A rule for a role or member goes last; a second rule for one target is not added. */
export function addTargetRow(rows: readonly OverrideRow[], target: { roleId: string } | { userId: string }): OverrideRow[] {
  const row: OverrideRow =
    'roleId' in target
      ? { key: `role:${target.roleId}`, targetType: 'Role', targetRoleId: target.roleId, targetUserId: null, allowPermissions: [], denyPermissions: [] }
      : { key: `member:${target.userId}`, targetType: 'Member', targetRoleId: null, targetUserId: target.userId, allowPermissions: [], denyPermissions: [] };
  return rows.some((existing) => sameTarget(existing, row)) ? [...rows] : [...rows, row];
}

/** A chip of the allow or deny list: on when listed there, else moved there. */
export function toggleRowChip(rows: readonly OverrideRow[], key: string, permission: PermissionName, side: PermissionSide): OverrideRow[] {
  return rows.map((row) => (row.key === key ? togglePermissionState(row, permission, side) : row));
}

/** What a save sends: every row that says something, reduced to the record's fields. */
export function overridesToSave(rows: readonly OverrideRow[]): PermissionOverrideInput[] {
  return rows.filter((row) => row.allowPermissions.length > 0 || row.denyPermissions.length > 0).map(normalizeOverrideRow);
}

export function overrideRowLabel(
  row: PermissionOverrideInput,
  rolesById: ReadonlyMap<string, Role>,
  membersById: ReadonlyMap<string, ServerMember>,
  t: Translator,
): UserLabel {
  if (row.targetType === 'Everyone') return '@everyone';
  if (row.targetType === 'Role') return (row.targetRoleId && rolesById.get(row.targetRoleId)?.name) || t('serverSettings.permissions.roleLabel');
  const member = row.targetUserId ? membersById.get(row.targetUserId) : undefined;
  return member?.nickname || member?.displayName || t('serverSettings.permissions.memberLabel');
}

const chipLooks: Record<PermissionSide, CSSProperties> = {
  allow: { background: 'rgba(91, 193, 131, 0.16)', boxShadow: 'inset 0 0 0 1px rgba(91, 193, 131, 0.3)', color: '#dcffeb' },
  deny: { background: 'rgba(255, 110, 110, 0.14)', boxShadow: 'inset 0 0 0 1px rgba(255, 110, 110, 0.3)', color: '#ffdede' },
};

export function permissionChipStyle(selected: boolean, kind: PermissionSide): CSSProperties | undefined {
  return selected ? chipLooks[kind] : undefined;
}

export const permissionChipRowStyle: CSSProperties = { display: 'flex', flexWrap: 'wrap', gap: 8 };
