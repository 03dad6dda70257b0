import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, ChannelCategory, PermissionName, PermissionOverride, Role } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { makeChannel, makeMember } from '../../core/test/storeFactories';
import { apiError, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { ChannelSidebar } from '../sidebar/ChannelSidebar';

const api = vi.hoisted(() => ({
  reorderChannelLayout: vi.fn(),
  createChannel: vi.fn(),
  createCategory: vi.fn(),
  updateChannel: vi.fn(),
  updateCategory: vi.fn(),
  deleteChannel: vi.fn(),
  deleteCategory: vi.fn(),
  getChannelPermissions: vi.fn(),
  getCategoryPermissions: vi.fn(),
  replaceChannelPermissions: vi.fn(),
  replaceCategoryPermissions: vi.fn(),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});

// What the signed-in user holds under each category: what a plain member holds, and the server's rights of `all` below.
const heldUnder: PermissionName[] = ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'AddReactions', 'Connect', 'Speak', 'Stream', 'CreateChannels', 'EditChannels', 'DeleteChannels', 'ManageChannelOrder'];
const category = (id: string, name: string, position: number): ChannelCategory => ({ id, serverId: 's', name, position, currentUserPermissions: heldUnder });
const channel = (id: string, categoryId: string | null, position: number, type: Channel['type'] = 'text') =>
  makeChannel({ id, serverId: 's', name: id, categoryId, position, type, topic: null });
const role = (id: string, name: string, isSystemDefault = false): Role => ({
  id,
  name,
  position: isSystemDefault ? 0 : 1,
  colorHex: null,
  isSystemDefault,
  displaySeparately: false,
  mentionable: false,
  permissions: [],
});

const all: PermissionName[] = ['CreateChannels', 'EditChannels', 'DeleteChannels', 'ManageChannelOrder'];

function mount(permissions: PermissionName[] = all) {
  const shown = server('s', 'Lounge', { currentUserPermissions: permissions });
  const store = useServerStore.getState();
  store.setServers([shown]);
  store.setActiveServer('s');
  store.setCategories('s', [category('chat', 'Chat', 1), category('voice', 'Voice', 2)]);
  store.setChannels('s', [channel('welcome', null, 0), channel('general', 'chat', 0), channel('random', 'chat', 1), channel('lobby', 'voice', 0, 'voice')]);
  store.setRoles('s', [role('everyone', '@everyone', true), role('mods', 'Moderator')]);
  store.setMembers('s', [makeMember({ userId: 'bob', displayName: 'Bob', nickname: null }), makeMember({ userId: 'carol', displayName: 'Carol', nickname: 'Caz' })]);
  const onRefreshStructure = vi.fn(async () => undefined);
  const sidebar = (of: typeof shown) => (
    <ChannelSidebar
      server={of}
      onSelectChannel={vi.fn()}
      onOpenDirectMessage={vi.fn()}
      onInviteToServer={vi.fn(async () => undefined)}
      onUpdateBlockedUser={vi.fn(async () => undefined)}
      onRefreshStructure={onRefreshStructure}
    />
  );
  const view = render(sidebar(shown));
  return { onRefreshStructure, switchServer: (to: typeof shown) => view.rerender(sidebar(to)) };
}

const rowShell = (name: string) => screen.getByRole('button', { name: new RegExp(`^${name}`) }).closest('.channel-row-shell') as HTMLElement;
const treeOrder = () =>
  [...document.querySelectorAll('.channel-category-name, .channel-item-name')].map((node) =>
    node.classList.contains('channel-category-name') ? `[${node.textContent}]` : node.textContent,
  );

function openEntity(name: string, action: string): HTMLElement {
  const target = name.startsWith('[') ? screen.getByRole('button', { name: name.slice(1, -1), expanded: true }) : rowShell(name);
  fireEvent.contextMenu(target);
  fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: action }));
  return screen.getByRole('dialog');
}

function openCreateBetweenFirstAndSecond(): HTMLElement {
  fireEvent.contextMenu(document.querySelectorAll('.channel-category-children .channel-drop-slot')[1]!);
  fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: 'Create channel' }));
  return screen.getByRole('dialog', { name: 'Create channel' });
}

const type = (field: HTMLElement, value: string) => fireEvent.change(field, { target: { value } });

beforeEach(() => {
  resetStores();
  for (const mock of Object.values(api)) mock.mockReset();
  api.reorderChannelLayout.mockResolvedValue(undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

describe('creating', () => {
  it('puts a channel made from the slot between the first and second channel second in its category, with one layout save', async () => {
    mount();
    const dialog = openCreateBetweenFirstAndSecond();
    expect(within(dialog).getByText('Add a new channel inside "Chat".')).toBeTruthy();
    type(within(dialog).getByLabelText('Name'), '  standup  ');
    fireEvent.change(within(dialog).getByLabelText('Channel type'), { target: { value: 'voice' } });
    type(within(dialog).getByLabelText('Topic'), '   ');
    // The service answers with the channel at the end of its list, as it stores it.
    api.createChannel.mockResolvedValue(makeChannel({ id: 'standup', serverId: 's', name: 'standup', categoryId: 'chat', position: 2, type: 'voice' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create' }));

    await waitFor(() => expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1));
    expect(api.createChannel).toHaveBeenCalledWith('s', { name: 'standup', topic: null, type: 'voice', categoryId: 'chat' });
    const [, body] = api.reorderChannelLayout.mock.calls[0]!;
    expect(body.channels.filter((entry: { categoryId: string | null }) => entry.categoryId === 'chat')).toEqual(
      expect.arrayContaining([
        { id: 'general', categoryId: 'chat', position: 0 },
        { id: 'standup', categoryId: 'chat', position: 1 },
        { id: 'random', categoryId: 'chat', position: 2 },
      ]),
    );
    expect(body.channels).toHaveLength(5);
    expect(treeOrder()).toEqual(['welcome', '[Chat]', 'general', 'standup', 'random', '[Voice]', 'lobby']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('puts a category from the toolbar at the end of the top level', async () => {
    mount();
    fireEvent.click(screen.getByRole('button', { name: 'Add category' }));
    const dialog = screen.getByRole('dialog', { name: 'Create category' });
    expect(within(dialog).queryByLabelText('Topic')).toBeNull();
    api.createCategory.mockResolvedValue(category('games', 'Games', 3));
    type(within(dialog).getByLabelText('Name'), 'Games');
    fireEvent.submit(within(dialog).getByLabelText('Name'));
    await waitFor(() => expect(treeOrder()).toEqual(['welcome', '[Chat]', 'general', 'random', '[Voice]', 'lobby', '[Games]']));
    expect(api.createCategory).toHaveBeenCalledWith('s', 'Games');
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog and its input when the service refuses, and a blank name unsent', async () => {
    mount();
    const dialog = openCreateBetweenFirstAndSecond();
    const create = within(dialog).getByRole('button', { name: 'Create' });
    type(within(dialog).getByLabelText('Name'), '    ');
    expect(create).toBeDisabled();
    fireEvent.submit(within(dialog).getByLabelText('Name'));
    expect(api.createChannel).not.toHaveBeenCalled();

    api.createChannel.mockRejectedValue(apiError(500, {}));
    type(within(dialog).getByLabelText('Name'), 'standup');
    fireEvent.click(create);
    await waitFor(() => expect(toastTexts('error')).toEqual(['The channel could not be created.']));
    expect(screen.getByRole('dialog')).toBe(dialog);
    expect(within(dialog).getByLabelText('Name')).toHaveValue('standup');
    expect(create).toBeEnabled();
    expect(api.reorderChannelLayout).not.toHaveBeenCalled();
  });

  it.each([
    ['a pasted 130-character topic keeps its first 120', 'x'.repeat(130), 'x'.repeat(120), '120/120'],
    ['the counter counts the trimmed text', '  hi  ', '  hi  ', '2/120'],
    ['an emoji at the cut is not split', `${'y'.repeat(119)}😀😀`, `${'y'.repeat(119)}😀`, '120/120'],
  ])('topic: %s', (_what, pasted, kept, counter) => {
    mount();
    const dialog = openCreateBetweenFirstAndSecond();
    const topic = within(dialog).getByLabelText('Topic');
    type(topic, pasted);
    expect(topic).toHaveValue(kept);
    expect(topic).toHaveAttribute('maxLength', '120');
    expect(within(dialog).getByText(counter)).toBeTruthy();
  });
});

describe('settings and deletion', () => {
  it('leaves a dialog behind on the server it was opened on', () => {
    const { switchServer } = mount();
    openEntity('random', 'Delete');
    switchServer(server('t', 'Other', { currentUserPermissions: all }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(api.deleteChannel).not.toHaveBeenCalled();
  });

  it('saves a category on Enter but not a channel, trimmed, then reloads', async () => {
    const { onRefreshStructure } = mount();
    api.updateCategory.mockResolvedValue(category('chat', 'Talk', 1));
    const categoryDialog = openEntity('[Chat]', 'Settings');
    type(within(categoryDialog).getByLabelText('Name'), ' Talk ');
    fireEvent.keyDown(within(categoryDialog).getByLabelText('Name'), { key: 'Enter' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(api.updateCategory).toHaveBeenCalledWith('s', 'chat', { name: 'Talk' });
    expect(onRefreshStructure).toHaveBeenCalledTimes(1);

    const channelDialog = openEntity('general', 'Settings');
    fireEvent.keyDown(within(channelDialog).getByLabelText('Name'), { key: 'Enter' });
    expect(api.updateChannel).not.toHaveBeenCalled();
    type(within(channelDialog).getByLabelText('Topic'), ' Say hi ');
    api.updateChannel.mockResolvedValue(channel('general', 'chat', 0));
    fireEvent.click(within(channelDialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(api.updateChannel).toHaveBeenCalledWith('s', 'general', { name: 'general', topic: 'Say hi' }));
  });

  it('does not report a deletion the service made as failed when only the reload after it fails', async () => {
    const { onRefreshStructure } = mount();
    onRefreshStructure.mockRejectedValue(new Error('offline'));
    api.deleteChannel.mockResolvedValue(undefined);
    const dialog = openEntity('random', 'Delete');
    expect(within(dialog).getByText('random')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The change was saved, but the channel list could not be refreshed.']));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(api.deleteChannel).toHaveBeenCalledTimes(1);
  });

  it('keeps the dialog open when the service refuses a deletion', async () => {
    mount();
    api.deleteCategory.mockRejectedValue(apiError(403, {}));
    const dialog = openEntity('[Voice]', 'Delete');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The category could not be deleted.']));
    expect(within(dialog).getByRole('button', { name: 'Delete' })).toBeEnabled();
  });
});

describe('the compact override editor', () => {
  const stored = (overrides: Partial<PermissionOverride>): PermissionOverride => ({
    id: 'o1',
    targetType: 'Everyone',
    targetRoleId: null,
    targetUserId: null,
    allowPermissions: [],
    denyPermissions: [],
    ...overrides,
  });
  // Found by text, not by role: role look-ups over 150 chips are slow enough to time out on a busy machine.
  const chip = (label: string, side: 'Allow' | 'Deny', permission: string) => {
    const group = document.querySelector(`section[aria-label="${label}"] [role="group"][aria-label="${side}"]`) as HTMLElement;
    return within(group).getByText(permission).closest('button')!;
  };
  const cards = () => [...document.querySelectorAll('.channel-override-card')].map((card) => card.getAttribute('aria-label'));

  it('opens a channel without rules on the @everyone row alone, and saves it unchanged as an empty list', async () => {
    const { onRefreshStructure } = mount();
    api.getChannelPermissions.mockResolvedValue([]);
    api.replaceChannelPermissions.mockResolvedValue(undefined);
    const dialog = openEntity('general', 'Permissions');
    const save = within(dialog).getByRole('button', { name: 'Save permissions' });
    expect(save).toBeDisabled();
    await waitFor(() => expect(save).toBeEnabled());
    expect(cards()).toEqual(['@everyone']);
    fireEvent.click(save);
    await waitFor(() => expect(api.replaceChannelPermissions).toHaveBeenCalledWith('s', 'general', []));
    expect(toastTexts('success')).toEqual(['Permissions updated']);
    expect(onRefreshStructure).toHaveBeenCalledTimes(1);
  });

  it('keeps Save disabled after a failed load, with the error shown, so the stored rules are not wiped', async () => {
    mount();
    api.getCategoryPermissions.mockRejectedValue(apiError(500, {}));
    const dialog = openEntity('[Chat]', 'Permissions');
    await waitFor(() => expect(toastTexts('error')).toEqual(['The permissions could not be loaded.']));
    expect(within(dialog).getByRole('alert').textContent).toContain('could not be loaded');
    const save = within(dialog).getByRole('button', { name: 'Save permissions' });
    expect(save).toBeDisabled();
    fireEvent.click(save);
    expect(api.replaceCategoryPermissions).not.toHaveBeenCalled();
  });

  it('lets the user change only what they hold under the category, and keeps a rule naming anything else', async () => {
    mount();
    api.getCategoryPermissions.mockResolvedValue([stored({ id: 'm', targetType: 'Role', targetRoleId: 'mods', allowPermissions: ['ManageMessages'] })]);
    const dialog = openEntity('[Chat]', 'Permissions');
    await waitFor(() => expect(cards()).toEqual(['@everyone', 'Moderator']));
    expect(chip('@everyone', 'Allow', 'Send messages')).toBeEnabled();
    expect(chip('@everyone', 'Deny', 'Manage messages')).toBeDisabled();
    expect(chip('Moderator', 'Allow', 'Manage messages')).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Remove' })).toBeDisabled();
  });

  it('keeps one row per target, moves a denied permission to allow, and leaves rules without permissions unsent', async () => {
    mount();
    api.getCategoryPermissions.mockResolvedValue([
      stored({ id: 'm', targetType: 'Member', targetUserId: 'carol', denyPermissions: ['Speak'] }),
      stored({ id: 'e', denyPermissions: ['SendMessages'] }),
    ]);
    api.replaceCategoryPermissions.mockResolvedValue(undefined);
    const dialog = openEntity('[Chat]', 'Permissions');
    // The @everyone rule comes first, whatever the order received.
    await waitFor(() => expect(cards()).toEqual(['@everyone', 'Caz']));
    for (let time = 0; time < 2; time += 1) {
      fireEvent.change(within(dialog).getByLabelText('Add a rule for a role'), { target: { value: 'mods' } });
      fireEvent.click(within(dialog).getAllByText('Add')[0]!);
    }
    expect(cards()).toEqual(['@everyone', 'Caz', 'Moderator']);
    expect(within(dialog).getByLabelText('Add a rule for a role')).toHaveValue('');

    const sendDenied = chip('@everyone', 'Deny', 'Send messages');
    expect(sendDenied).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(chip('@everyone', 'Allow', 'Send messages'));
    expect(chip('@everyone', 'Allow', 'Send messages')).toHaveAttribute('aria-pressed', 'true');
    expect(chip('@everyone', 'Deny', 'Send messages')).toHaveAttribute('aria-pressed', 'false');
    fireEvent.click(chip('@everyone', 'Allow', 'Send messages'));
    fireEvent.click(chip('@everyone', 'Allow', 'Connect'));

    fireEvent.click(within(dialog).getByRole('button', { name: 'Save permissions' }));
    await waitFor(() => expect(api.replaceCategoryPermissions).toHaveBeenCalledTimes(1));
    expect(api.replaceCategoryPermissions.mock.calls[0]).toEqual([
      's',
      'chat',
      [
        { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: ['Connect'], denyPermissions: [] },
        { targetType: 'Member', targetRoleId: null, targetUserId: 'carol', allowPermissions: [], denyPermissions: ['Speak'] },
      ],
    ]);
  });

  it('drops the answer of a load when the dialog closed meanwhile', async () => {
    mount();
    let answer!: (records: PermissionOverride[]) => void;
    api.getChannelPermissions.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const dialog = openEntity('general', 'Permissions');
    expect(within(dialog).getByText('Loading the rules.')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await act(async () => answer([stored({ denyPermissions: ['Speak'] })]));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastTexts()).toEqual([]);
  });
});
