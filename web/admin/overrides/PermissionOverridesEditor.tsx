// The full rule editor: one card per rule with its target and a pill per
// permission, grouped. A pill goes neutral → allow → deny → allow; only
// removing the rule (or loading the rules again) makes it neutral. The editor
// keeps no rows of its own: every edit hands a new list to `onChange`.
import { useMemo } from 'react';
import { useI18n } from '../../core/i18n';
import { getPermissionOptions, type PermissionGate } from '../../core/permissions';
import type { PermissionName, PermissionOverrideInput, PermissionOverrideTargetType } from '../../core/records';
import { mayChangeWholeRule, permissionGroups, togglePermissionState } from './overrideRules';
import './overrides.css';

export interface OverrideTargetOption {
  id: string;
  label: string;
}

export interface PermissionOverridesEditorProps {
  title: string;
  description: string;
  rows: PermissionOverrideInput[];
  onChange: (rows: PermissionOverrideInput[]) => void;
  onSave: () => Promise<void>;
  saving: boolean;
  canSave: boolean;
  resourceLabel: string;
  roleOptions: readonly OverrideTargetOption[];
  memberOptions: readonly OverrideTargetOption[];
  /** Whether the user may change a permission here; the others stay as they are. */
  mayChange: PermissionGate;
}

const targetTypes = [
  ['Everyone', 'serverSettings.permissions.targetTypeEveryone'],
  ['Role', 'serverSettings.permissions.targetTypeRole'],
  ['Member', 'serverSettings.permissions.targetTypeMember'],
] as const;

/** The pill's next state: an allowed permission turns denied, anything else allowed. */
function clickPill(row: PermissionOverrideInput, permission: PermissionName): PermissionOverrideInput {
  return togglePermissionState(row, permission, row.allowPermissions.includes(permission) ? 'deny' : 'allow');
}

function retargetRow(
  row: PermissionOverrideInput,
  targetType: PermissionOverrideTargetType,
  roleOptions: readonly OverrideTargetOption[],
  memberOptions: readonly OverrideTargetOption[],
): PermissionOverrideInput {
  return {
    ...row,
    targetType,
    targetRoleId: targetType === 'Role' ? (roleOptions[0]?.id ?? null) : null,
    targetUserId: targetType === 'Member' ? (memberOptions[0]?.id ?? null) : null,
  };
}

export function PermissionOverridesEditor(props: PermissionOverridesEditorProps) {
  const { title, description, rows, onChange, roleOptions, memberOptions, mayChange } = props;
  const { t } = useI18n();
  const groups = useMemo(() => permissionGroups(t), [t]);
  const options = useMemo(() => new Map(getPermissionOptions(t).map((option) => [option.value, option])), [t]);

  const replaceAt = (index: number, row: PermissionOverrideInput) => onChange(rows.map((entry, at) => (at === index ? row : entry)));
  const addRule = () =>
    onChange([...rows, { targetType: 'Role', targetRoleId: roleOptions[0]?.id ?? null, targetUserId: null, allowPermissions: [], denyPermissions: [] }]);

  const targetSelect = (index: number, row: PermissionOverrideInput, kind: 'Role' | 'Member', locked: boolean) => {
    const list = kind === 'Role' ? roleOptions : memberOptions;
    const value = (kind === 'Role' ? row.targetRoleId : row.targetUserId) ?? '';
    const field = kind === 'Role' ? 'targetRoleId' : 'targetUserId';
    return (
      <label className="field-stack permission-field">
        <span className="field-label">{t(kind === 'Role' ? 'serverSettings.permissions.roleLabel' : 'serverSettings.permissions.memberLabel')}</span>
        <select className="field-select" value={value} disabled={locked} onChange={(event) => replaceAt(index, { ...row, [field]: event.target.value || null })}>
          {list.length === 0 ? (
            <option value="">{t(kind === 'Role' ? 'serverSettings.permissions.noRole' : 'serverSettings.permissions.noMember')}</option>
          ) : (
            list.map((option) => (
              <option key={option.id} value={option.id}>
                {option.label}
              </option>
            ))
          )}
        </select>
      </label>
    );
  };

  return (
    <div className="settings-section permission-overrides-section">
      <div className="settings-section-header">
        <div>
          <strong>{title}</strong>
          <p>
            {description} {t('serverSettings.permissions.selectedSurfaceLabel')}: <span className="permission-surface-name">{props.resourceLabel}</span>
          </p>
        </div>
        <div className="settings-inline-actions">
          <button type="button" className="ghost-button-inline" onClick={addRule}>
            {t('serverSettings.permissions.newRule')}
          </button>
          <button type="button" className="primary-button-inline" disabled={!props.canSave || props.saving} onClick={() => void props.onSave()}>
            {t(props.saving ? 'serverSettings.permissions.saveBusy' : 'serverSettings.permissions.save')}
          </button>
        </div>
      </div>
      {rows.length === 0 ? (
        <div className="permission-empty-state">{t('serverSettings.permissions.empty')}</div>
      ) : (
        <div className="permission-overrides-list">
          {rows.map((row, index) => {
            const wholeRule = mayChangeWholeRule(row, mayChange);
            return (
            // Rows carry no id of their own: their place is their identity.
            <div className="permission-override-card" key={index}>
              <div className="permission-override-header">
                <div className="permission-target-controls">
                  <label className="field-stack permission-field">
                    <span className="field-label">{t('serverSettings.permissions.targetType')}</span>
                    <select
                      className="field-select"
                      value={row.targetType}
                      disabled={!wholeRule}
                      onChange={(event) => replaceAt(index, retargetRow(row, event.target.value as PermissionOverrideTargetType, roleOptions, memberOptions))}
                    >
                      {targetTypes.map(([value, key]) => (
                        <option key={value} value={value}>
                          {t(key)}
                        </option>
                      ))}
                    </select>
                  </label>
                  {row.targetType === 'Role' && targetSelect(index, row, 'Role', !wholeRule)}
                  {row.targetType === 'Member' && targetSelect(index, row, 'Member', !wholeRule)}
                </div>
                <button
                  type="button"
                  className="ghost-button-inline permission-remove-button"
                  disabled={!wholeRule}
                  onClick={() => onChange(rows.filter((_entry, at) => at !== index))}
                >
                  {t('serverSettings.permissions.remove')}
                </button>
              </div>
              <div className="permission-overrides-groups">
                {groups.map((group) => (
                  <div className="permission-group-card" key={group.title}>
                    <div className="permission-group-copy">
                      <strong>{group.title}</strong>
                      <span>{group.description}</span>
                    </div>
                    <div className="permission-pills">
                      {group.permissions.map((permission) => {
                        const allowed = row.allowPermissions.includes(permission);
                        const denied = row.denyPermissions.includes(permission);
                        const option = options.get(permission);
                        return (
                          <button
                            key={permission}
                            type="button"
                            data-permission={permission}
                            className={`permission-pill${allowed ? ' is-allow' : ''}${denied ? ' is-deny' : ''}`}
                            title={option?.description ?? permission}
                            disabled={!mayChange(permission)}
                            onClick={() => replaceAt(index, clickPill(row, permission))}
                          >
                            <span className="permission-pill-label">{option?.label ?? permission}</span>
                            <span className="permission-pill-state">
                              {allowed ? t('serverSettings.permissions.allowState') : denied ? t('serverSettings.permissions.denyState') : '+'}
                            </span>
                          </button>
                        );
                      })}
                    </div>
                  </div>
                ))}
              </div>
            </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
