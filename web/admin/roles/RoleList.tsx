// The left column of the roles tab: custom roles highest first, each with the
// drop slot above it, a last slot, then the default role (never dragged).
import type { PointerEvent as ReactPointerEvent, MouseEvent as ReactMouseEvent } from 'react';
import { safeColour } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Role } from '../../core/records';
import { neutralRoleColor } from './roleOrder';
import { Label } from '../../core/ui/Label';

interface RoleListProps {
  customRoles: readonly Role[];
  defaultRole: Role | null;
  selectedId: string | null;
  isEditable: (role: Role) => boolean;
  /** Slots above this index take no drop. */
  lockedCount: number;
  draggingId: string | null;
  dropSlot: number | null;
  mayCreate: boolean;
  busy: boolean;
  onCreate: () => void;
  onSelect: (event: ReactMouseEvent, role: Role) => void;
  onPress: (event: ReactPointerEvent, role: Role) => void;
  onHoverSlot: (slot: number) => void;
  onLeaveSlot: (slot: number) => void;
}

function Swatch({ role }: { role: Role }) {
  return <span className="role-swatch" style={{ background: safeColour(role.colorHex) ?? neutralRoleColor }} aria-hidden="true" />;
}

export function RoleList(props: RoleListProps) {
  const { t } = useI18n();
  const { customRoles, defaultRole, selectedId, draggingId, dropSlot, lockedCount } = props;
  const dragging = draggingId !== null;

  const slot = (index: number) => {
    const visible = dragging && index >= lockedCount;
    const className = `role-drop-slot${visible ? ' is-visible' : ''}${visible && dropSlot === index ? ' is-active' : ''}`;
    return (
      <div
        className={className}
        data-slot={index}
        aria-hidden="true"
        onPointerEnter={visible ? () => props.onHoverSlot(index) : undefined}
        onPointerMove={visible ? () => props.onHoverSlot(index) : undefined}
        onPointerLeave={visible ? () => props.onLeaveSlot(index) : undefined}
      />
    );
  };

  return (
    <aside className="roles-sidebar">
      <div className="roles-sidebar-header">
        <strong>{t('serverSettings.roles.sidebarTitle')}</strong>
        <button
          type="button"
          className="icon-button is-compact-panel"
          aria-label={t('serverSettings.roles.createAria')}
          title={t('serverSettings.roles.createAria')}
          disabled={!props.mayCreate || props.busy}
          onClick={props.onCreate}
        >
          +
        </button>
      </div>
      <div className={`roles-sidebar-list${dragging ? ' is-dragging' : ''}`}>
        {customRoles.map((role, index) => {
          const editable = props.isEditable(role);
          const className = `role-list-item${role.id === selectedId ? ' is-active' : ''}${role.id === draggingId ? ' is-dragging' : ''}${editable ? ' is-reorderable' : ''}`;
          return (
            <div className="role-list-entry" key={role.id}>
              {slot(index)}
              <button
                type="button"
                className={className}
                data-role-id={role.id}
                onPointerDown={(event) => props.onPress(event, role)}
                onClick={(event) => props.onSelect(event, role)}
              >
                <Swatch role={role} />
                <Label className="role-list-name" text={role.name} />
              </button>
            </div>
          );
        })}
        {slot(customRoles.length)}
        {defaultRole && (
          <button
            type="button"
            className={`role-list-item is-default${defaultRole.id === selectedId ? ' is-active' : ''}`}
            data-role-id={defaultRole.id}
            onClick={(event) => props.onSelect(event, defaultRole)}
          >
            <Swatch role={defaultRole} />
            <Label className="role-list-name" text={defaultRole.name} />
            <span className="panel-chip">{t('serverSettings.roles.systemChip')}</span>
          </button>
        )}
      </div>
    </aside>
  );
}
