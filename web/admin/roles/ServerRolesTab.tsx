// The roles tab of the server settings: the role list on the left (drag to
// reorder what ranks below you), the selected role's editor on the right.
// Every change goes to the service and the server is reloaded; the list never
// renumbers itself, so it shows the old order until the reload answers.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from 'react';
import { serverApi } from '../../core/api';
import { compareText, isolateText } from '../../core/format';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import { canEditRole, canManageRoles, mayChangePermission, sortRoles } from '../../core/permissions';
import type { Role, Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { toast, useServerStore } from '../../core/stores';
import { usePointerDrag } from '../shared/usePointerDrag';
import { refreshAfterChange } from '../settings/refreshAfterChange';
import { RoleEditor } from './RoleEditor';
import { RoleList } from './RoleList';
import { draftFromRole, type RoleDraft } from './roleDraft';
import { arraysEqual, clampNumber, moveRole } from './roleOrder';
import './roles.css';

interface ServerRolesTabProps {
  server: Server;
  onRefreshData: () => Promise<void>;
}

const noRoles: Role[] = [];
const noMembers: never[] = [];

export function ServerRolesTab({ server, onRefreshData }: ServerRolesTabProps) {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const roles = useServerStore((state) => state.roles[server.id] ?? noRoles);
  const members = useServerStore((state) => state.members[server.id] ?? noMembers);
  const setRoles = useServerStore((state) => state.setRoles);

  // Ties sort by name in the language's collation.
  const sorted = useMemo(() => sortRoles(roles, (a, b) => compareText(a, b, locale)), [roles, locale]);
  const customRoles = useMemo(() => sorted.filter((role) => !role.isSystemDefault), [sorted]);
  const defaultRole = sorted.find((role) => role.isSystemDefault) ?? null;
  const ownMember = members.find((member) => member.userId === userId) ?? null;
  const mayCreate = canManageRoles(server, userId, ownMember, roles);
  const isEditable = useCallback((role: Role) => canEditRole(server, userId, ownMember, role, roles), [server, userId, ownMember, roles]);
  const lockedCount = customRoles.filter((role) => !isEditable(role)).length;

  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selected = sorted.find((role) => role.id === selectedId) ?? sorted[0] ?? null;

  // The draft follows the selected role's record: a new record (any reload) rebuilds it.
  const [draftOf, setDraftOf] = useState<{ source: Role | null; draft: RoleDraft | null }>({ source: null, draft: null });
  if (draftOf.source !== selected) setDraftOf({ source: selected, draft: selected ? draftFromRole(selected) : null });
  const draft = draftOf.source === selected ? draftOf.draft : selected ? draftFromRole(selected) : null;

  const [busy, setBusy] = useState(false);
  const [reordering, setReordering] = useState(false);
  const [dropSlot, setDropSlot] = useState<number | null>(null);
  const dropSlotRef = useRef<number | null>(null);
  const chooseSlot = (slot: number | null) => {
    dropSlotRef.current = slot;
    setDropSlot(slot);
  };

  const commit = async (roleId: string, slot: number | null) => {
    chooseSlot(null);
    if (slot === null) return;
    const role = customRoles.find((entry) => entry.id === roleId);
    if (!role || !isEditable(role)) return;
    const before = customRoles.map((entry) => entry.id);
    const after = moveRole(customRoles, roleId, clampNumber(slot, lockedCount, customRoles.length)).map((entry) => entry.id);
    if (arraysEqual(before, after)) return;
    setReordering(true);
    try {
      await serverApi.reorderRoles(server.id, after);
      await refreshAfterChange(onRefreshData);
      toast.success(t('serverSettings.roles.reorderSuccess'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.roleReorderFailed'));
    } finally {
      setReordering(false);
    }
  };

  const drag = usePointerDrag<string>({
    bodyClass: 'is-role-dragging',
    disabled: reordering,
    onStart: () => chooseSlot(null),
    onDrop: (roleId) => void commit(roleId, dropSlotRef.current),
    onCancel: () => chooseSlot(null),
  });

  const onPress = (event: ReactPointerEvent, role: Role) => {
    if (reordering || !isEditable(role)) return;
    drag.press(event, role.id);
  };
  const onSelect = (event: ReactMouseEvent, role: Role) => {
    if (drag.swallowClick(event)) return;
    setSelectedId(role.id);
  };
  const onHoverSlot = (slot: number) => {
    if (drag.dragging !== null && !reordering && slot >= lockedCount && dropSlotRef.current !== slot) chooseSlot(slot);
  };
  const onLeaveSlot = (slot: number) => {
    if (dropSlotRef.current === slot) chooseSlot(null);
  };

  const create = async () => {
    setBusy(true);
    try {
      const role = await serverApi.createRole(server.id);
      await refreshAfterChange(onRefreshData);
      setSelectedId(role.id);
      toast.success(t('serverSettings.roles.createSuccess'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.roleCreateFailed'));
    } finally {
      setBusy(false);
    }
  };

  const save = async () => {
    if (!selected || !draft) return;
    setBusy(true);
    try {
      const { name, colorHex, permissions, displaySeparately, mentionable } = draft;
      const updated = await serverApi.updateRole(server.id, selected.id, { name, colorHex, permissions, displaySeparately, mentionable });
      const current = useServerStore.getState().roles[server.id] ?? [];
      setRoles(server.id, current.map((role) => (role.id === updated.id ? updated : role)));
      setSelectedId(updated.id);
      toast.success(t('serverSettings.roles.updateSuccess'));
      await refreshAfterChange(onRefreshData);
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.roleUpdateFailed'));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!selected || selected.isSystemDefault) return;
    if (!window.confirm(t('serverSettings.roles.deleteConfirm', { name: isolateText(selected.name) }))) return;
    setBusy(true);
    try {
      await serverApi.deleteRole(server.id, selected.id);
      toast.success(t('serverSettings.roles.deleteSuccess'));
      await refreshAfterChange(onRefreshData);
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.roleDeleteFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="roles-layout">
      <RoleList
        customRoles={customRoles}
        defaultRole={defaultRole}
        selectedId={selected?.id ?? null}
        isEditable={isEditable}
        lockedCount={lockedCount}
        draggingId={drag.dragging}
        dropSlot={dropSlot}
        mayCreate={mayCreate}
        busy={busy}
        onCreate={() => void create()}
        onSelect={onSelect}
        onPress={onPress}
        onHoverSlot={onHoverSlot}
        onLeaveSlot={onLeaveSlot}
      />
      {selected && draft ? (
        <RoleEditor
          role={selected}
          draft={draft}
          editable={isEditable(selected)}
          mayChange={(permission) => mayChangePermission(server, server.currentUserPermissions, permission, userId)}
          busy={busy}
          reordering={reordering}
          onChange={(next) => setDraftOf({ source: selected, draft: next })}
          onSave={() => void save()}
          onDelete={() => void remove()}
        />
      ) : (
        <section className="roles-editor">
          <div className="modal-card">{t('serverSettings.roles.empty')}</div>
        </section>
      )}
    </div>
  );
}
