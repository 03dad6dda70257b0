// The sidebar's own override editor: add a rule for a role or a member, then
// pick what each rule allows and denies, chip by chip.
import { useMemo, useState } from 'react';
import { useI18n } from '../../core/i18n';
import { getPermissionOptions, type PermissionGate } from '../../core/permissions';
import type { PermissionName, Role, ServerMember } from '../../core/records';
import { mayChangeWholeRule, type PermissionSide } from '../overrides/overrideRules';
import { addTargetRow, overrideRowLabel, permissionChipRowStyle, permissionChipStyle, toggleRowChip, type OverrideRow } from './overrideRows';
import { labelText } from '../../core/format';
import { Label } from '../../core/ui/Label';

interface CompactOverridesEditorProps {
  rows: OverrideRow[];
  onChange: (update: (rows: OverrideRow[]) => OverrideRow[]) => void;
  loading: boolean;
  roles: readonly Role[];
  members: readonly ServerMember[];
  /** Whether the user may change a permission here; the others stay as they are. */
  mayChange: PermissionGate;
}

const subtitleKey = {
  Everyone: 'channelSidebar.permissions.baseAccess',
  Role: 'channelSidebar.permissions.roleRule',
  Member: 'channelSidebar.permissions.memberRule',
} as const;

export function CompactOverridesEditor({ rows, onChange, loading, roles, members, mayChange }: CompactOverridesEditorProps) {
  const { t } = useI18n();
  const [roleId, setRoleId] = useState('');
  const [userId, setUserId] = useState('');
  const options = useMemo(() => getPermissionOptions(t), [t]);
  const customRoles = useMemo(() => roles.filter((role) => !role.isSystemDefault), [roles]);
  const rolesById = useMemo(() => new Map(roles.map((role) => [role.id, role])), [roles]);
  const membersById = useMemo(() => new Map(members.map((member) => [member.userId, member])), [members]);

  const chipRow = (row: OverrideRow, side: PermissionSide, listed: readonly PermissionName[]) => (
    <div className="channel-override-chips" style={permissionChipRowStyle} role="group" aria-label={t(side === 'allow' ? 'serverSettings.permissions.allow' : 'serverSettings.permissions.deny')}>
      {options.map((option) => {
        const selected = listed.includes(option.value);
        return (
          <button
            key={option.value}
            type="button"
            className="ghost-button-inline channel-override-chip"
            title={option.description}
            aria-pressed={selected}
            style={permissionChipStyle(selected, side)}
            disabled={!mayChange(option.value)}
            onClick={() => onChange((current) => toggleRowChip(current, row.key, option.value, side))}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );

  return (
    <div className="field-stack channel-overrides">
      <div className="dock-shell channel-override-add">
        <div className="field-stack channel-override-add-field">
          <label className="field-label" htmlFor="channel-override-role">
            {t('channelSidebar.permissions.addRoleRule')}
          </label>
          <div className="channel-override-add-row">
            <select id="channel-override-role" className="field-select" value={roleId} onChange={(event) => setRoleId(event.target.value)}>
              <option value="">{t('channelSidebar.permissions.selectRole')}</option>
              {customRoles.map((role) => (
                <option key={role.id} value={role.id}>
                  {labelText(role.name)}
                </option>
              ))}
            </select>
            <button
              type="button"
              className="ghost-button-inline"
              disabled={roleId === ''}
              onClick={() => {
                onChange((current) => addTargetRow(current, { roleId }));
                setRoleId('');
              }}
            >
              {t('common.add')}
            </button>
          </div>
        </div>
        <div className="field-stack channel-override-add-field">
          <label className="field-label" htmlFor="channel-override-member">
            {t('channelSidebar.permissions.addMemberRule')}
          </label>
          <div className="channel-override-add-row">
            <select id="channel-override-member" className="field-select" value={userId} onChange={(event) => setUserId(event.target.value)}>
              <option value="">{t('channelSidebar.permissions.selectMember')}</option>
              {members.map((member) => (
                <option key={member.userId} value={member.userId}>
                  {labelText(member.nickname || member.displayName)}
                </option>
              ))}
            </select>
            <button
              type="button"
              className="ghost-button-inline"
              disabled={userId === ''}
              onClick={() => {
                onChange((current) => addTargetRow(current, { userId }));
                setUserId('');
              }}
            >
              {t('common.add')}
            </button>
          </div>
        </div>
      </div>
      <div className="channel-override-list">
        {loading ? (
          <div className="channel-delete-copy">
            <strong>{t('channelSidebar.permissions.loadingTitle')}</strong> {t('channelSidebar.permissions.loadingBody')}
          </div>
        ) : (
          rows.map((row) => (
            <section key={row.key} className="dock-shell channel-override-card" aria-label={labelText(overrideRowLabel(row, rolesById, membersById, t))}>
              <div className="channel-override-head">
                <div className="channel-override-title">
                  <strong>
                    <Label text={overrideRowLabel(row, rolesById, membersById, t)} />
                  </strong>
                  <span>{t(subtitleKey[row.targetType])}</span>
                </div>
                {row.targetType === 'Everyone' ? null : (
                  <button
                    type="button"
                    className="ghost-button-inline"
                    disabled={!mayChangeWholeRule(row, mayChange)}
                    onClick={() => onChange((current) => current.filter((entry) => entry.key !== row.key))}
                  >
                    {t('serverSettings.permissions.remove')}
                  </button>
                )}
              </div>
              <div className="channel-override-sides">
                <div className="field-stack channel-override-side">
                  <span className="field-label">{t('serverSettings.permissions.allow')}</span>
                  {chipRow(row, 'allow', row.allowPermissions)}
                </div>
                <div className="field-stack channel-override-side">
                  <span className="field-label">{t('serverSettings.permissions.deny')}</span>
                  {chipRow(row, 'deny', row.denyPermissions)}
                </div>
              </div>
            </section>
          ))
        )}
      </div>
    </div>
  );
}
