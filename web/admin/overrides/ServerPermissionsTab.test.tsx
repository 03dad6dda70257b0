import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, ChannelCategory, PermissionName, PermissionOverride, PermissionOverrideInput, Role } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { makeChannel, makeMember } from '../../core/test/storeFactories';
import { apiError, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { PermissionOverridesEditor, type PermissionOverridesEditorProps } from './PermissionOverridesEditor';
import { ServerPermissionsTab } from './ServerPermissionsTab';

const api = vi.hoisted(() => ({
  getChannelPermissions: vi.fn(),
  getCategoryPermissions: vi.fn(),
  replaceChannelPermissions: vi.fn(),
  replaceCategoryPermissions: vi.fn(),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const role = (id: string, position: number, isSystemDefault = false): Role => ({
  id,
  name: id,
  position,
  colorHex: null,
  isSystemDefault,
  displaySeparately: false,
  mentionable: false,
  permissions: [],
});
// What the signed-in user holds under each category: what a plain member holds, and Edit Channels.
const heldUnder: PermissionName[] = ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'AddReactions', 'Connect', 'Speak', 'Stream', 'EditChannels'];
const category = (id: string, position: number): ChannelCategory => ({ id, serverId: 's', name: id, position, currentUserPermissions: heldUnder });
const channel = (id: string, categoryId: string | null, position: number, type: Channel['type'] = 'text') =>
  makeChannel({ id, serverId: 's', name: id, categoryId, position, type, topic: null });
const rule = (extra: Partial<PermissionOverride>): PermissionOverride => ({
  id: 'r1',
  targetType: 'Everyone',
  targetRoleId: null,
  targetUserId: null,
  allowPermissions: [],
  denyPermissions: [],
  ...extra,
});

function seed({ categories = [category('talk', 1), category('info', 0)], roles = [role('everyone', 0, true), role('mods', 2), role('helpers', 1)] } = {}) {
  const store = useServerStore.getState();
  store.setCategories('s', categories);
  store.setChannels('s', [channel('general', 'talk', 0), channel('Lobby', 'talk', 1, 'voice'), channel('welcome', null, 0)]);
  store.setRoles('s', roles);
  store.setMembers('s', [makeMember({ userId: 'u2', displayName: 'Zed' }), makeMember({ userId: 'u1', displayName: 'Ann', nickname: 'Annie' })]);
}

function renderTab(permissions: PermissionName[] = ['EditChannels']) {
  const onRefreshData = vi.fn().mockResolvedValue(undefined);
  render(<ServerPermissionsTab server={server('s', 'S', { currentUserPermissions: permissions })} onRefreshData={onRefreshData} />);
  return { onRefreshData };
}

const saveButton = () => screen.getByRole('button', { name: 'Save permissions' });
const resourceSelect = () => screen.getAllByRole('combobox')[0] as HTMLSelectElement;
const pill = (permission: PermissionName, card = 0) =>
  document.querySelectorAll('.permission-override-card')[card]!.querySelector<HTMLButtonElement>(`[data-permission="${permission}"]`)!;

beforeEach(() => {
  resetStores();
  vi.clearAllMocks();
});

describe('PermissionOverridesEditor', () => {
  function Harness(props: Partial<PermissionOverridesEditorProps> & { initial: PermissionOverrideInput[]; seen: PermissionOverrideInput[][] }) {
    const { initial, seen, ...rest } = props;
    const [rows, setRows] = useState(initial);
    return (
      <PermissionOverridesEditor
        title="Rules"
        description="Body"
        rows={rows}
        onChange={(next) => {
          seen.push(next);
          setRows(next);
        }}
        onSave={async () => {}}
        saving={false}
        canSave
        resourceLabel="Channel · general"
        roleOptions={[]}
        memberOptions={[{ id: 'u1', label: 'Ann' }]}
        mayChange={() => true}
        {...rest}
      />
    );
  }

  it('cycles a pill neutral → allow → deny → allow, never back to neutral', () => {
    const seen: PermissionOverrideInput[][] = [];
    render(<Harness initial={[rule({})]} seen={seen} />);
    const states: string[] = [];
    for (let click = 0; click < 3; click += 1) {
      fireEvent.click(pill('Speak'));
      states.push(`${pill('Speak').className}|${pill('Speak').querySelector('.permission-pill-state')!.textContent}`);
    }
    expect(states).toEqual(['permission-pill is-allow|Allowed', 'permission-pill is-deny|Denied', 'permission-pill is-allow|Allowed']);
    expect(seen.at(-1)![0]).toMatchObject({ allowPermissions: ['Speak'], denyPermissions: [] });
  });

  it('shows a permission held in both lists as both, reading allowed, and one click clears it from both', () => {
    const seen: PermissionOverrideInput[][] = [];
    render(<Harness initial={[rule({ allowPermissions: ['Connect'], denyPermissions: ['Connect'] })]} seen={seen} />);
    expect(pill('Connect')).toHaveClass('is-allow', 'is-deny');
    expect(pill('Connect')).toHaveTextContent('Allowed');
    fireEvent.click(pill('Connect'));
    expect(seen[0]![0]).toMatchObject({ allowPermissions: [], denyPermissions: [] });
  });

  it('adds a role rule without roles as "No role", and a type change resets the ids but keeps the lists', () => {
    const seen: PermissionOverrideInput[][] = [];
    render(<Harness initial={[rule({ targetType: 'Member', targetUserId: 'u1', allowPermissions: ['Speak'] })]} seen={seen} />);
    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    expect(seen[0]![1]).toEqual({ targetType: 'Role', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: [] });
    expect(screen.getByRole('option', { name: 'No role' })).toBeInTheDocument();
    fireEvent.change(screen.getAllByRole('combobox')[0]!, { target: { value: 'Everyone' } });
    expect(seen[1]![0]).toMatchObject({ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: ['Speak'] });
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]!);
    expect(seen[2]).toHaveLength(1);
    expect(seen[2]![0]!.targetType).toBe('Role');
  });
});

describe('ServerPermissionsTab', () => {
  it('opens on the first category and loads its rules, without the ids the service adds', async () => {
    seed();
    api.getCategoryPermissions.mockResolvedValue([rule({ targetType: 'Role', targetRoleId: 'mods', allowPermissions: ['Speak'] })]);
    renderTab();
    await waitFor(() => expect(saveButton()).toBeEnabled());
    expect(api.getCategoryPermissions).toHaveBeenCalledWith('s', 'info');
    expect(screen.getByText('Category · info')).toBeInTheDocument();
    // Role options: custom roles by rank; members by display name.
    expect(screen.getAllByRole('combobox')[2]).toHaveDisplayValue('mods');
    expect([...(screen.getAllByRole('combobox')[2] as HTMLSelectElement).options].map((option) => option.text)).toEqual(['mods', 'helpers']);
  });

  it('keeps only the newest load: a late answer or failure of an abandoned one changes nothing', async () => {
    seed();
    api.getCategoryPermissions.mockResolvedValue([]);
    const first = deferred<PermissionOverride[]>();
    const second = deferred<PermissionOverride[]>();
    api.getChannelPermissions.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Channels' }));
    // Top-level channels first, then by category.
    expect([...resourceSelect().options].map((option) => option.text)).toEqual(['# welcome', '# general', '\u{1F399} Lobby']);
    await waitFor(() => expect(api.getChannelPermissions).toHaveBeenCalledWith('s', 'welcome'));
    fireEvent.change(resourceSelect(), { target: { value: 'general' } });
    expect(api.getChannelPermissions).toHaveBeenLastCalledWith('s', 'general');
    await act(async () => second.resolve([rule({ targetType: 'Everyone', denyPermissions: ['ViewChannel'] })]));
    expect(pill('ViewChannel')).toHaveClass('is-deny');
    await act(async () => first.reject(apiError(500, {})));
    await act(async () => first.resolve([]));
    expect(toastTexts('error')).toEqual([]);
    expect(document.querySelectorAll('.permission-override-card')).toHaveLength(1);
    expect(screen.queryByText('Loading the rules...')).toBeNull();
    expect(saveButton()).toBeEnabled();
  });

  it('keeps Save off after a failed load, even once rules are added', async () => {
    seed();
    api.getCategoryPermissions.mockRejectedValue(apiError(500, {}));
    renderTab();
    await waitFor(() => expect(toastTexts('error')).toEqual(['The permissions could not be loaded.']));
    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    expect(saveButton()).toBeDisabled();
  });

  it('saves the rows as they stand, two rules for one member included, then reloads the server', async () => {
    seed();
    api.getChannelPermissions.mockResolvedValue([
      rule({ targetType: 'Member', targetUserId: 'u1', allowPermissions: ['Speak'] }),
      rule({ targetType: 'Member', targetUserId: 'u1', denyPermissions: ['Connect'] }),
    ]);
    api.getCategoryPermissions.mockResolvedValue([]);
    api.replaceChannelPermissions.mockResolvedValue(undefined);
    const { onRefreshData } = renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Channels' }));
    await waitFor(() => expect(saveButton()).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    fireEvent.click(saveButton());
    await waitFor(() => expect(onRefreshData).toHaveBeenCalled());
    const sent = api.replaceChannelPermissions.mock.calls[0]![2] as PermissionOverrideInput[];
    expect(sent).toHaveLength(3);
    sent.forEach((row) => expect(Object.keys(row)).toEqual(['targetType', 'targetRoleId', 'targetUserId', 'allowPermissions', 'denyPermissions']));
    expect(sent[2]).toEqual({ targetType: 'Role', targetRoleId: 'mods', targetUserId: null, allowPermissions: [], denyPermissions: [] });
    expect(toastTexts('success')).toEqual(['Permissions updated']);
  });

  it('lets the user change only what they hold under the category, and keeps a rule naming anything else', async () => {
    seed();
    api.getCategoryPermissions.mockResolvedValue([rule({}), rule({ targetType: 'Role', targetRoleId: 'mods', allowPermissions: ['ManageMessages'] })]);
    renderTab();
    await waitFor(() => expect(saveButton()).toBeEnabled());
    const enabled = [...document.querySelectorAll('.permission-override-card')[0]!.querySelectorAll<HTMLButtonElement>('[data-permission]')]
      .filter((button) => !button.disabled)
      .map((button) => button.dataset.permission);
    expect(enabled.sort()).toEqual([...heldUnder].sort());
    const removable = [...document.querySelectorAll<HTMLButtonElement>('.permission-remove-button')].map((button) => !button.disabled);
    expect(removable).toEqual([true, false]);
  });

  it('shows the refusal of a save and leaves the rows as edited', async () => {
    seed();
    api.getCategoryPermissions.mockResolvedValue([rule({})]);
    api.replaceCategoryPermissions.mockRejectedValue(apiError(403, { code: 'channels.overrides_forbidden' }));
    const { onRefreshData } = renderTab();
    await waitFor(() => expect(saveButton()).toBeEnabled());
    fireEvent.click(pill('Stream'));
    fireEvent.click(saveButton());
    await waitFor(() => expect(toastTexts('error')).toHaveLength(1));
    expect(onRefreshData).not.toHaveBeenCalled();
    expect(pill('Stream')).toHaveClass('is-allow');
  });

  it('without categories: a disabled select, "Nothing selected" and no save, though rules can be added', () => {
    seed({ categories: [] });
    renderTab();
    expect(resourceSelect()).toBeDisabled();
    expect(resourceSelect()).toHaveDisplayValue('There is nothing to choose from');
    expect(screen.getByText('Nothing selected')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    expect(document.querySelectorAll('.permission-override-card')).toHaveLength(1);
    expect(saveButton()).toBeDisabled();
    expect(api.getCategoryPermissions).not.toHaveBeenCalled();
  });
});
