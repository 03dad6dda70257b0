import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PermissionName, Role } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { makeMember } from '../../core/test/storeFactories';
import { apiError, me, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { ServerRolesTab } from './ServerRolesTab';

const api = vi.hoisted(() => ({
  createRole: vi.fn(),
  updateRole: vi.fn(),
  deleteRole: vi.fn(),
  reorderRoles: vi.fn(),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});

const role = (id: string, position: number, extra: Partial<Role> = {}): Role => ({
  id,
  name: id,
  position,
  colorHex: null,
  isSystemDefault: false,
  displaySeparately: false,
  mentionable: false,
  permissions: [],
  ...extra,
});

// The ladder: 7 and 5 (the viewer's own) out of reach for a position-5 manager.
const ladder = [
  role('everyone', 0, { name: '@everyone', isSystemDefault: true, mentionable: true, displaySeparately: true, permissions: ['ViewChannel'] }),
  role('top', 7),
  role('manager', 5),
  role('helper', 4),
  role('admins', 3),
  role('greeter', 2),
  role('newcomer', 1),
];

function setup({ permissions = ['ManageRoles'] as PermissionName[], ownRoles = ['manager'], owner = false, roles = ladder } = {}) {
  const srv = server('s', 'Ladder', { mine: owner, currentUserPermissions: permissions });
  useServerStore.getState().setRoles('s', roles);
  useServerStore.getState().setMembers('s', [makeMember({ userId: me.id, roleIds: ['everyone', ...ownRoles] })]);
  const onRefreshData = vi.fn().mockResolvedValue(undefined);
  const view = render(<ServerRolesTab server={srv} onRefreshData={onRefreshData} />);
  return { ...view, onRefreshData };
}

const item = (id: string) => document.querySelector<HTMLButtonElement>(`.role-list-item[data-role-id="${id}"]`)!;
const visibleSlots = () => [...document.querySelectorAll<HTMLElement>('.role-drop-slot.is-visible')].map((slot) => Number(slot.dataset.slot));
const reorderable = () => [...document.querySelectorAll<HTMLElement>('.role-list-item.is-reorderable')].map((entry) => entry.dataset.roleId);
const buttonNamed = (text: string) => [...document.querySelectorAll('button')].find((button) => button.textContent === text || button.getAttribute('aria-label') === text)!;
const nameInput = () => document.querySelector<HTMLInputElement>('.roles-editor input[type="text"]')!;
const saveButton = () => buttonNamed('Save changes');
const createButton = () => buttonNamed('Create role');

function startDrag(id: string) {
  fireEvent.pointerDown(item(id), { button: 0, clientX: 10, clientY: 10, pointerType: 'mouse' });
  fireEvent.pointerMove(window, { clientX: 10, clientY: 30, buttons: 1 });
}
function dropOn(slot: number | null) {
  if (slot !== null) fireEvent.pointerEnter(document.querySelector(`.role-drop-slot[data-slot="${slot}"]`)!);
  fireEvent.pointerUp(window, { clientX: 10, clientY: 40 });
}

beforeEach(() => {
  resetStores();
  vi.clearAllMocks();
});
afterEach(() => {
  document.body.className = '';
  vi.restoreAllMocks();
});

describe('hierarchy', () => {
  it('lets a position-5 manager reorder and edit only what ranks below 5', () => {
    setup();
    expect(reorderable()).toEqual(['helper', 'admins', 'greeter', 'newcomer']);
    expect(createButton()).toBeEnabled();
    // The list opens on the highest role, out of reach: everything locked.
    expect(item('top')).toHaveClass('is-active');
    expect(saveButton()).toBeDisabled();
    expect(nameInput()).toBeDisabled();
    fireEvent.click(item('helper'));
    expect(saveButton()).toBeEnabled();
    expect(nameInput()).toBeEnabled();
    // Slots appear only from just above the first reachable role.
    startDrag('greeter');
    expect(visibleSlots()).toEqual([2, 3, 4, 5, 6]);
    expect(document.body).toHaveClass('is-role-dragging');
    dropOn(null);
    expect(document.body).not.toHaveClass('is-role-dragging');
  });

  it('gives an administrator at position 3 only the roles below 3', () => {
    setup({ permissions: ['Administrator'], ownRoles: ['admins'] });
    expect(reorderable()).toEqual(['greeter', 'newcomer']);
    fireEvent.click(item('helper'));
    expect(saveButton()).toBeDisabled();
  });

  it('gives a manager without a ranked role nothing, the default role included', () => {
    setup({ ownRoles: [] });
    expect(reorderable()).toEqual([]);
    expect(createButton()).toBeDisabled();
    fireEvent.click(item('everyone'));
    expect(saveButton()).toBeDisabled();
    expect(document.querySelector('[data-permission="ViewChannel"]')).toBeDisabled();
  });

  it('lets the owner drag every role anywhere', () => {
    setup({ owner: true, permissions: [], ownRoles: [] });
    expect(reorderable()).toEqual(['top', 'manager', 'helper', 'admins', 'greeter', 'newcomer']);
    startDrag('newcomer');
    expect(visibleSlots()).toEqual([0, 1, 2, 3, 4, 5, 6]);
    dropOn(null);
  });

  it('does not start a drag on a role out of reach', () => {
    setup();
    startDrag('top');
    expect(document.body).not.toHaveClass('is-role-dragging');
    expect(visibleSlots()).toEqual([]);
  });
});

describe('drag commit', () => {
  it('sends one order of every custom role and keeps the old order until the reload', async () => {
    let finishReload!: () => void;
    const { onRefreshData } = setup();
    onRefreshData.mockImplementation(() => new Promise<void>((resolve) => (finishReload = resolve)));
    api.reorderRoles.mockResolvedValue(undefined);
    startDrag('newcomer');
    dropOn(3);
    // The click the release leaves behind does not select.
    fireEvent.click(item('newcomer'));
    expect(item('newcomer')).not.toHaveClass('is-active');
    await waitFor(() => expect(onRefreshData).toHaveBeenCalledTimes(1));
    expect(api.reorderRoles).toHaveBeenCalledTimes(1);
    expect(api.reorderRoles).toHaveBeenCalledWith('s', ['top', 'manager', 'helper', 'newcomer', 'admins', 'greeter']);
    const order = () => [...document.querySelectorAll<HTMLElement>('.role-list-item')].map((entry) => entry.dataset.roleId);
    expect(order()).toEqual(['top', 'manager', 'helper', 'admins', 'greeter', 'newcomer', 'everyone']);
    await act(async () => finishReload());
    expect(toastTexts('success')).toEqual(['Role order updated']);
  });

  it.each([
    ['the slot just above', 3],
    ['the slot just below', 4],
    ['outside every slot', null],
  ])('sends nothing for a drop on %s', (_case, slot) => {
    setup();
    startDrag('admins');
    dropOn(slot);
    expect(api.reorderRoles).not.toHaveBeenCalled();
    expect(item('top')).toHaveClass('is-active');
  });

  it('clamps a drop into the locked head to the first reachable slot, and shows a refusal', async () => {
    setup();
    api.reorderRoles.mockRejectedValue(apiError(403, { code: 'moderation.role_hierarchy' }));
    startDrag('newcomer');
    // The locked slots take no hover; a forced slot index still lands below the locked head.
    fireEvent.pointerEnter(document.querySelector('.role-drop-slot[data-slot="0"]')!);
    dropOn(2);
    await waitFor(() => expect(toastTexts('error')).toEqual(['This role ranks at or above your highest role.']));
    expect(api.reorderRoles).toHaveBeenCalledWith('s', ['top', 'manager', 'newcomer', 'helper', 'admins', 'greeter']);
  });

  it('selects on a press and release under 6 px', () => {
    setup();
    fireEvent.pointerDown(item('greeter'), { button: 0, clientX: 10, clientY: 10, pointerType: 'mouse' });
    fireEvent.pointerMove(window, { clientX: 13, clientY: 14, buttons: 1 });
    fireEvent.pointerUp(window, { clientX: 13, clientY: 14 });
    fireEvent.click(item('greeter'));
    expect(item('greeter')).toHaveClass('is-active');
  });
});

describe('editor', () => {
  it('sends a picked colour upper-cased and Clear as null, the name untrimmed', async () => {
    const { onRefreshData } = setup({ permissions: ['ManageRoles', 'KickMembers'] });
    api.updateRole.mockImplementation(async (_s: string, id: string, body: Partial<Role>) => ({ ...role(id, 2), ...body }));
    fireEvent.click(item('greeter'));
    fireEvent.change(nameInput(), { target: { value: '  Greeters ' } });
    fireEvent.input(screen.getByLabelText('Colour'), { target: { value: '#aabbcc' } });
    fireEvent.click(screen.getByText('Allow mentions'));
    fireEvent.click(screen.getByText('Kick members'));
    fireEvent.click(saveButton());
    await waitFor(() => expect(onRefreshData).toHaveBeenCalled());
    expect(api.updateRole).toHaveBeenLastCalledWith('s', 'greeter', {
      name: '  Greeters ',
      colorHex: '#AABBCC',
      permissions: ['KickMembers'],
      displaySeparately: false,
      mentionable: true,
    });
    expect(toastTexts('success')).toEqual(['Role updated']);
    fireEvent.click(buttonNamed('Clear'));
    fireEvent.click(saveButton());
    await waitFor(() => expect(api.updateRole).toHaveBeenCalledTimes(2));
    expect(api.updateRole.mock.calls[1]![2]).toMatchObject({ colorHex: null });
  });

  it.each([
    ['a manager', { permissions: ['ManageRoles', 'KickMembers'] as PermissionName[] }, ['ManageRoles', 'KickMembers']],
    ['an administrator', { permissions: ['Administrator'] as PermissionName[] }, 'every'],
    ['the owner', { permissions: [] as PermissionName[], owner: true }, 'every'],
  ] as const)('lets %s grant or take away only a permission they hold', (_who, options, held) => {
    setup(options);
    fireEvent.click(item('greeter'));
    const boxes = [...document.querySelectorAll<HTMLInputElement>('.role-permission-list input[data-permission]')];
    const enabled = boxes.filter((box) => !box.disabled).map((box) => box.dataset.permission);
    expect(enabled).toEqual(held === 'every' ? boxes.map((box) => box.dataset.permission) : held);
  });

  it('locks the default role but its permissions, showing its flags unticked and sending them unchanged', async () => {
    setup({ permissions: ['ManageRoles', 'Speak'] });
    api.updateRole.mockImplementation(async (_s: string, id: string, body: Partial<Role>) => ({ ...ladder[0]!, ...body, id }));
    fireEvent.click(item('everyone'));
    expect(nameInput()).toBeDisabled();
    expect(nameInput()).toHaveValue('@everyone');
    expect(screen.getByLabelText('Colour')).toBeDisabled();
    const flags = [...document.querySelectorAll<HTMLInputElement>('.roles-editor input[type="checkbox"]')].slice(0, 2);
    flags.forEach((box) => expect(box).not.toBeChecked());
    flags.forEach((box) => expect(box).toBeDisabled());
    expect(buttonNamed('Delete role')).toBeUndefined();
    fireEvent.click(screen.getByText('Speak'));
    fireEvent.click(saveButton());
    await waitFor(() => expect(api.updateRole).toHaveBeenCalled());
    expect(api.updateRole).toHaveBeenCalledWith('s', 'everyone', {
      name: '@everyone',
      colorHex: null,
      permissions: ['ViewChannel', 'Speak'],
      displaySeparately: true,
      mentionable: true,
    });
  });

  it('rebuilds the draft when another change replaces the role, keeping the selection', () => {
    setup();
    fireEvent.click(item('greeter'));
    fireEvent.change(nameInput(), { target: { value: 'typed' } });
    act(() => useServerStore.getState().setRoles('s', ladder.map((entry) => (entry.id === 'greeter' ? { ...entry, name: 'Hosts' } : entry))));
    expect(item('greeter')).toHaveClass('is-active');
    expect(nameInput()).toHaveValue('Hosts');
  });

  it('deletes only after the confirmation, and shows the refusal text', async () => {
    const { onRefreshData } = setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    api.deleteRole.mockRejectedValue(apiError(403, { code: 'moderation.role_hierarchy' }));
    fireEvent.click(item('greeter'));
    fireEvent.click(buttonNamed('Delete role'));
    expect(confirm).toHaveBeenLastCalledWith('Delete the role "greeter"?');
    expect(api.deleteRole).not.toHaveBeenCalled();
    fireEvent.click(buttonNamed('Delete role'));
    await waitFor(() => expect(toastTexts('error')).toEqual(['This role ranks at or above your highest role.']));
    expect(onRefreshData).not.toHaveBeenCalled();
  });

  it('creates, selects the new role, and reports a failed reload as that', async () => {
    const { onRefreshData } = setup();
    onRefreshData.mockImplementation(async () => {
      useServerStore.getState().setRoles('s', [...ladder, role('fresh', 1, { name: 'new role' })]);
      throw new Error('reload failed');
    });
    api.createRole.mockResolvedValue(role('fresh', 1, { name: 'new role' }));
    fireEvent.click(createButton());
    await waitFor(() => expect(toastTexts('success')).toEqual(['Role created']));
    expect(toastTexts('error')).toEqual(['The change was saved, but the view could not be refreshed.']);
    expect(item('fresh')).toHaveClass('is-active');
  });

  it('shows "Role not found" without roles, the create button still usable for the owner', () => {
    setup({ owner: true, roles: [], ownRoles: [] });
    expect(screen.getByText('Role not found')).toBeInTheDocument();
    expect(createButton()).toBeEnabled();
  });
});
