// The right column of the roles tab: name, colour, display flags and
// server-wide permissions of one role. The default role changes only its
// permissions; its other controls are locked and its flags show unticked.
import { useMemo } from 'react';
import { useI18n } from '../../core/i18n';
import { getPermissionOptions, type PermissionGate } from '../../core/permissions';
import type { Role } from '../../core/records';
import { toggleDraftPermission, type RoleDraft } from './roleDraft';
import { neutralRoleColor, roleColorPresets } from './roleOrder';
import { labelSource } from '../../core/format';

const roleNameMaxLength = 64;

interface RoleEditorProps {
  role: Role;
  draft: RoleDraft;
  editable: boolean;
  /** Whether the user may grant or take away a permission; the others stay as they are. */
  mayChange: PermissionGate;
  busy: boolean;
  reordering: boolean;
  onChange: (draft: RoleDraft) => void;
  onSave: () => void;
  onDelete: () => void;
}

export function RoleEditor({ role, draft, editable, mayChange, busy, reordering, onChange, onSave, onDelete }: RoleEditorProps) {
  const { t } = useI18n();
  const options = useMemo(() => getPermissionOptions(t), [t]);
  const isDefault = role.isSystemDefault;
  const identityLocked = !editable || isDefault;

  return (
    <section className="roles-editor">
      <div className="roles-editor-scroll">
        <div className="settings-section">
          <div className="settings-section-header">
            <div>
              <strong>{t('serverSettings.roles.identityTitle')}</strong>
              <p>{t('serverSettings.roles.identityBody')}</p>
            </div>
            <span className="panel-chip">{t(isDefault ? 'serverSettings.roles.defaultChip' : 'serverSettings.roles.customChip')}</span>
          </div>
          <label className="field-stack">
            <span className="field-label">{t('serverSettings.roles.nameLabel')}</span>
            <input
              className="field-input"
              type="text"
              maxLength={roleNameMaxLength}
              value={isDefault ? labelSource(role.name) : draft.name}
              disabled={identityLocked}
              onChange={(event) => onChange({ ...draft, name: event.target.value })}
            />
          </label>
          <div className="field-stack">
            <span className="field-label">{t('serverSettings.roles.colorLabel')}</span>
            <div className="role-color-row">
              <input
                className="role-color-input"
                type="color"
                aria-label={t('serverSettings.roles.colorLabel')}
                value={(draft.colorHex ?? neutralRoleColor).toLowerCase()}
                disabled={identityLocked}
                onChange={(event) => onChange({ ...draft, colorHex: event.target.value.toUpperCase() })}
              />
              <button type="button" className="ghost-button-inline" disabled={identityLocked} onClick={() => onChange({ ...draft, colorHex: null })}>
                {t('serverSettings.roles.clearColor')}
              </button>
            </div>
            <div className="role-color-presets">
              {roleColorPresets.map((color) => (
                <button
                  key={color}
                  type="button"
                  className={`role-color-chip${draft.colorHex === color ? ' is-active' : ''}`}
                  style={{ background: color }}
                  aria-label={color}
                  title={color}
                  disabled={identityLocked}
                  onClick={() => onChange({ ...draft, colorHex: color })}
                />
              ))}
            </div>
          </div>
        </div>

        <div className="settings-section">
          <div className="settings-section-header">
            <div>
              <strong>{t('serverSettings.roles.settingsTitle')}</strong>
              <p>{t('serverSettings.roles.settingsBody')}</p>
            </div>
          </div>
          {(
            [
              ['displaySeparately', 'serverSettings.roles.displaySeparatelyTitle', 'serverSettings.roles.displaySeparatelyBody'],
              ['mentionable', 'serverSettings.roles.mentionableTitle', 'serverSettings.roles.mentionableBody'],
            ] as const
          ).map(([flag, title, body]) => (
            <label className="role-toggle-row" key={flag}>
              <span className="role-toggle-copy">
                <strong>{t(title)}</strong>
                <span>{t(body)}</span>
              </span>
              <input
                type="checkbox"
                checked={isDefault ? false : draft[flag]}
                disabled={identityLocked}
                onChange={(event) => onChange({ ...draft, [flag]: event.target.checked })}
              />
            </label>
          ))}
        </div>

        <div className="settings-section">
          <div className="settings-section-header">
            <div>
              <strong>{t('serverSettings.roles.permissionsTitle')}</strong>
              <p>{t('serverSettings.roles.permissionsBody')}</p>
            </div>
          </div>
          <div className="role-permission-list">
            {options.map((option) => (
              // A permission the user cannot change is dimmed, whatever the role holds.
              <label className={`role-toggle-row${editable && !mayChange(option.value) ? ' is-locked' : ''}`} key={option.value}>
                <span className="role-toggle-copy">
                  <strong>{option.label}</strong>
                  <span>{option.description}</span>
                </span>
                <input
                  type="checkbox"
                  data-permission={option.value}
                  checked={draft.permissions.includes(option.value)}
                  disabled={!editable || !mayChange(option.value)}
                  onChange={(event) => onChange(toggleDraftPermission(draft, option.value, event.target.checked))}
                />
              </label>
            ))}
          </div>
        </div>
      </div>
      <div className="roles-editor-footer modal-actions">
        {!isDefault && (
          <button type="button" className="soft-button is-danger" disabled={!editable || busy} onClick={onDelete}>
            {t('serverSettings.roles.delete')}
          </button>
        )}
        <button type="button" className="primary-button-inline" disabled={!editable || busy || reordering} onClick={onSave}>
          {t(busy ? 'serverSettings.roles.saveBusy' : 'serverSettings.roles.save')}
        </button>
      </div>
    </section>
  );
}
