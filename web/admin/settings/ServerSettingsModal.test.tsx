import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Ban, Invite, PermissionName, Server, ServerMember } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { apiError, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { ServerSettingsModal } from './ServerSettingsModal';
import { bannerBackground, cssUrl } from './general/cssUrl';
import { activeTimeouts, moderationActionLabel } from './moderation/moderationFormat';
import { isGifFile } from './emojis/isGifFile';

const calls: string[] = [];
const api = vi.hoisted(() => ({
  update: vi.fn(),
  createIconUploadSession: vi.fn(),
  finalizeIconUpload: vi.fn(),
  deleteIcon: vi.fn(),
  createBackgroundUploadSession: vi.fn(),
  finalizeBackgroundUpload: vi.fn(),
  deleteBackground: vi.fn(),
  getBans: vi.fn(),
  clearMemberBan: vi.fn(),
  getModerationLogs: vi.fn(),
  clearMemberTimeout: vi.fn(),
  getEmojis: vi.fn(),
  createEmojiUploadSession: vi.fn(),
  createEmoji: vi.fn(),
  updateEmoji: vi.fn(),
  deleteEmoji: vi.fn(),
  getInvites: vi.fn(),
  createInvite: vi.fn(),
  deleteInvite: vi.fn(),
}));
const upload = vi.hoisted(() => vi.fn());
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});
vi.mock('../../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/bridge')>()),
  uploadToPresignedPost: upload,
}));

const session = (key: string) => ({ uploadUrl: 'http://storage/', fields: { key }, objectKey: key });

function record(name: string) {
  return (...args: unknown[]) => {
    calls.push(name);
    return args;
  };
}

function open(permissions: PermissionName[], overrides: Partial<Server> = {}) {
  const onClose = vi.fn();
  const onSaved = vi.fn();
  const onRefreshData = vi.fn(async () => {
    calls.push('refresh');
  });
  const props = { onClose, onSaved, onRefreshData };
  const initial = server('s', 'Night Owls', { currentUserPermissions: permissions, ...overrides });
  const view = render(<ServerSettingsModal server={initial} {...props} />);
  const rerender = (next: Server) => view.rerender(<ServerSettingsModal server={next} {...props} />);
  return { ...view, ...props, rerender, initial };
}

const navButtons = () => screen.queryAllByRole('button').filter((button) => button.classList.contains('settings-nav-button'));
const activeTab = () => document.querySelector('.settings-nav-button.is-active')?.textContent;
const pick = (input: HTMLElement, file: File) => fireEvent.change(input, { target: { files: [file] } });

beforeEach(() => {
  resetStores();
  calls.length = 0;
  for (const mock of Object.values(api)) mock.mockReset();
  upload.mockReset();
  upload.mockImplementation(async () => void calls.push('storage'));
  api.getBans.mockResolvedValue([]);
  api.getModerationLogs.mockResolvedValue([]);
  api.getEmojis.mockResolvedValue([]);
  api.getInvites.mockResolvedValue([]);
});

afterEach(() => vi.restoreAllMocks());

describe('ServerSettingsModal: tabs', () => {
  it.each<[string, PermissionName[], string, string[]]>([
    ['ManageRoles alone', ['ManageRoles'], 'Roles', ['Roles', 'Moderation', 'Bans']],
    ['ManageInvites alone', ['ManageInvites'], 'Invites', ['Invites']],
    ['ManageInvites and KickMembers', ['ManageInvites', 'KickMembers'], 'Moderation', ['Moderation', 'Bans', 'Invites']],
    ['ManageServerSettings', ['ManageServerSettings'], 'General', ['General']],
  ])('%s opens on its first tab', async (_label, permissions, first, shown) => {
    open(permissions);
    expect(navButtons().map((button) => button.textContent)).toEqual(shown);
    expect(activeTab()).toBe(first);
    await waitFor(() => expect(document.querySelector('.modal-content')).not.toBeNull());
  });

  it('empties the navigation and shows general read-only when every permission goes', () => {
    const view = open(['ManageInvites', 'KickMembers']);
    view.rerender({ ...view.initial, currentUserPermissions: [] });
    expect(navButtons()).toHaveLength(0);
    expect(screen.getByRole('textbox')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
  });

  it('goes back to the first tab for another server, and mounts only the open tab', async () => {
    const view = open(['ManageInvites', 'KickMembers']);
    fireEvent.click(screen.getByRole('button', { name: 'Invites' }));
    expect(activeTab()).toBe('Invites');
    expect(document.querySelector('.moderation-log-list, .settings-empty')?.textContent).not.toContain('timeouts');
    view.rerender({ ...view.initial, id: 'other' });
    expect(activeTab()).toBe('Moderation');
    await waitFor(() => expect(api.getModerationLogs).toHaveBeenLastCalledWith('other'));
  });

  it('closes by the close button, the backdrop and Escape', () => {
    const view = open(['ManageServerSettings']);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(view.onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Close server settings' }));
    const backdrop = document.querySelector('.modal-backdrop')!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(view.onClose).toHaveBeenCalledTimes(3);
  });
});

describe('ServerSettingsModal: general tab', () => {
  it('renames with the trimmed name, then toasts, refreshes and closes', async () => {
    const saved = server('s', 'Night Owls Club');
    api.update.mockImplementation(async (...args: unknown[]) => (record('update')(...args), saved));
    const view = open(['ManageServerSettings']);
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
    fireEvent.change(input, { target: { value: '  Night Owls Club  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(view.onClose).toHaveBeenCalled());
    expect(api.update).toHaveBeenCalledWith('s', { name: 'Night Owls Club' });
    expect(view.onSaved).toHaveBeenCalledWith(saved);
    expect(calls).toEqual(['update', 'refresh']);
    expect(toastTexts('success')).toEqual(['Server settings updated']);
  });

  it('reports a failed reload after an accepted rename as a refresh problem, not a failed rename', async () => {
    api.update.mockResolvedValue(server('s', 'New'));
    const view = open(['ManageServerSettings']);
    view.onRefreshData.mockRejectedValueOnce(new Error('offline'));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'New' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(view.onClose).toHaveBeenCalled());
    expect(toastTexts('error')).toEqual(['The change was saved, but the view could not be refreshed.']);
  });

  it('uploads an icon in three steps, and again when the same file is picked twice', async () => {
    api.createIconUploadSession.mockImplementation(async (...args: unknown[]) => (record('session')(...args), session('k')));
    api.finalizeIconUpload.mockImplementation(async (...args: unknown[]) => (record('finish')(...args), server('s', 'Night Owls', { iconUrl: 'http://x/icon.png' })));
    const view = open(['ManageServerSettings']);
    const input = screen.getByTestId('server-icon-input') as HTMLInputElement;
    const file = new File(['png'], 'owl.png', { type: 'image/png' });
    pick(input, file);
    await waitFor(() => expect(toastTexts('success')).toEqual(['Server avatar updated']));
    expect(calls).toEqual(['session', 'storage', 'finish', 'refresh']);
    expect(api.createIconUploadSession).toHaveBeenCalledWith('s', { fileName: 'owl.png', contentType: 'image/png', size: 3 });
    expect(api.finalizeIconUpload).toHaveBeenCalledWith('s', { objectKey: 'k' });
    expect(input.value).toBe('');
    pick(input, file);
    await waitFor(() => expect(api.finalizeIconUpload).toHaveBeenCalledTimes(2));
    expect(view.onSaved).toHaveBeenCalledTimes(2);
  });

  it('shows its own text when storage refuses the file, never the uploader text', async () => {
    api.createBackgroundUploadSession.mockResolvedValue(session('b'));
    upload.mockRejectedValue(new Error('The storage answered 500'));
    open(['ManageServerSettings']);
    pick(screen.getByTestId('server-banner-input'), new File(['x'], 'wide.jpg', { type: 'image/jpeg' }));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The server banner could not be uploaded.']));
    expect(api.finalizeBackgroundUpload).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Add banner' })).toBeEnabled();
  });

  it('marks the icon button busy during a removal', async () => {
    let finish!: (value: Server) => void;
    api.deleteIcon.mockReturnValue(new Promise<Server>((resolve) => (finish = resolve)));
    open(['ManageServerSettings'], { iconUrl: 'http://x/icon.png' });
    fireEvent.click(screen.getByRole('button', { name: 'Remove icon' }));
    expect(screen.getByRole('button', { name: 'Uploading…' })).toBeDisabled();
    await act(async () => finish(server('s', 'Night Owls')));
    expect(toastTexts('success')).toEqual(['Server avatar removed']);
  });

  it('quotes and escapes the banner address in CSS', () => {
    expect(cssUrl('http://x/a.png')).toBe('url("http://x/a.png")');
    expect(cssUrl('http://x/a");background:red;("\\\n')).toBe('url("http://x/a\\");background:red;(\\"\\\\\\a ")');
    open(['ManageServerSettings'], { backgroundUrl: 'http://x/b.png' });
    expect(screen.getByTestId('server-media-banner').style.backgroundImage).toContain('url("http://x/b.png")');
    expect(bannerBackground('u')).toMatch(/^linear-gradient\(180deg/);
  });

  it('shows initials without an icon', () => {
    open(['ManageServerSettings'], { name: 'night owls club' });
    expect(document.querySelector('.server-media-avatar')?.textContent).toBe('NO');
  });

  it('names the server on its banner and icon, and heads every section', () => {
    open(['ManageServerSettings'], { iconUrl: 'http://storage/owl.png' });
    expect(document.querySelector('.modal-header h2')?.textContent).toBe('Server profile');
    expect([...document.querySelectorAll('.server-media-banner-copy > *')].map((node) => node.textContent)).toEqual([
      'Banner',
      'Night Owls',
      'The banner and icon everyone sees at the top of this server.',
    ]);
    expect(screen.getByRole('img', { name: 'Night Owls' })).toHaveAttribute('src', 'http://storage/owl.png');
    expect(document.querySelector('.settings-profile-actions strong')?.textContent).toBe('Icon and banner');
    expect([...document.querySelectorAll('.server-settings-general h3')].map((node) => node.textContent)).toEqual(['Identity', 'Summary']);
    expect([...document.querySelectorAll('.server-summary-grid dt')].map((node) => node.textContent)).toEqual(['Members', 'Ownership', 'Created', 'Appearance']);
  });
});

const ban = (id: string, overrides: Partial<Ban> = {}): Ban => ({
  id,
  userId: `u-${id}`,
  username: `user${id}`,
  displayName: `User ${id}`,
  actorDisplayName: 'Alice',
  reason: null,
  createdAt: '2030-01-01T10:00:00.000Z',
  isActive: true,
  liftedAt: null,
  ...overrides,
});

describe('ServerSettingsModal: moderation and bans', () => {
  it('lifts a ban locally: the count drops at once and the list is not fetched again', async () => {
    api.getBans.mockResolvedValue([ban('1'), ban('2'), ban('3', { isActive: false, liftedAt: '2030-01-02T00:00:00.000Z' })]);
    api.clearMemberBan.mockResolvedValue(undefined);
    open(['BanMembers']);
    fireEvent.click(screen.getByRole('button', { name: 'Bans' }));
    await waitFor(() => expect(screen.getByTestId('ban-active-count').textContent).toBe('2 active'));
    const first = screen.getAllByRole('button', { name: 'Lift ban' })[0]!;
    fireEvent.click(first);
    await waitFor(() => expect(screen.getByTestId('ban-active-count').textContent).toBe('1 active'));
    expect(api.clearMemberBan).toHaveBeenCalledWith('s', 'u-1');
    expect(api.getBans).toHaveBeenCalledTimes(1);
    expect(toastTexts('success')).toEqual(['Lifted ban for User 1']);
  });

  it('keeps one busy mark per ban: a second lift does not re-enable the first', async () => {
    const pending: Array<() => void> = [];
    api.getBans.mockResolvedValue([ban('1'), ban('2')]);
    api.clearMemberBan.mockImplementation(() => new Promise<void>((resolve) => pending.push(resolve)));
    open(['BanMembers']);
    fireEvent.click(screen.getByRole('button', { name: 'Bans' }));
    const [one, two] = await screen.findAllByRole('button', { name: 'Lift ban' });
    fireEvent.click(one!);
    fireEvent.click(two!);
    await act(async () => pending[1]!());
    expect(screen.getByRole('button', { name: 'Lifting…' })).toBeDisabled();
    await act(async () => pending[0]!());
  });

  it('says so when nobody has been banned', async () => {
    open(['BanMembers']);
    fireEvent.click(screen.getByRole('button', { name: 'Bans' }));
    await screen.findByText('There are no recorded bans in this server.');
  });

  it('keeps a ban whose lift failed and enables its button again', async () => {
    api.getBans.mockResolvedValue([ban('1')]);
    api.clearMemberBan.mockRejectedValue(apiError(500, {}));
    open(['BanMembers']);
    fireEvent.click(screen.getByRole('button', { name: 'Bans' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Lift ban' }));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The ban could not be lifted.']));
    expect(screen.getByRole('button', { name: 'Lift ban' })).toBeEnabled();
    expect(screen.getByTestId('ban-active-count').textContent).toBe('1 active');
  });

  it('clears a timeout: DELETE, toast, refresh, then the log again; members go by their display names, not nicknames', async () => {
    const member = (userId: string, until: string | null): ServerMember =>
      ({ userId, username: userId, displayName: userId.toUpperCase(), nickname: `nick-${userId}`, timedOutUntil: until }) as ServerMember;
    useServerStore.getState().setMembers('s', [member('late', '2999-01-02T00:00:00Z'), member('past', '2000-01-01T00:00:00Z'), member('soon', '2999-01-01T00:00:00Z')]);
    api.getModerationLogs.mockImplementation(async () => (calls.push('logs'), []));
    api.clearMemberTimeout.mockImplementation(async () => void calls.push('delete'));
    open(['TimeoutMembers']);
    await waitFor(() => expect(calls).toEqual(['logs']));
    const rows = document.querySelectorAll('.moderation-list-item');
    expect([...rows].map((row) => row.querySelector('strong')?.textContent)).toEqual(['SOON', 'LATE']);
    fireEvent.click(within(rows[0] as HTMLElement).getByRole('button', { name: 'Clear timeout' }));
    await waitFor(() => expect(calls).toEqual(['logs', 'delete', 'refresh', 'logs']));
    expect(toastTexts('success')).toEqual(['Cleared timeout for SOON']);
  });

  it('labels known actions and shows unknown ones as they came', () => {
    const t = (key: string) => key.split('.').pop()!;
    expect(['timeout', 'timeout_cleared', 'ban', 'ban_lifted', 'kick', 'mute', 'warn', 'toString'].map((action) => moderationActionLabel(action, t as never))).toEqual([
      'timeout',
      'timeoutCleared',
      'ban',
      'banLifted',
      'kick',
      'mute',
      'warn',
      'toString',
    ]);
    expect(activeTimeouts([{ timedOutUntil: 'not a date' } as ServerMember, { timedOutUntil: null } as ServerMember], 0)).toEqual([]);
  });
});

describe('ServerSettingsModal: emojis', () => {
  it('tells GIFs by type or by name', () => {
    expect(isGifFile({ name: 'PARTY.GIF', type: '' })).toBe(true);
    expect(isGifFile({ name: 'a.png', type: 'image/gif' })).toBe(true);
    expect(isGifFile({ name: 'wave.webp', type: 'image/webp' })).toBe(false);
  });

  it('uploads PARTY.GIF as animated with a trimmed name, empties the draft and reloads', async () => {
    api.createEmojiUploadSession.mockImplementation(async () => (calls.push('session'), session('e')));
    api.createEmoji.mockImplementation(async () => (calls.push('create'), { id: 'e1', name: 'party', imageUrl: 'http://x/e', isAnimated: true, isExternal: false }));
    open(['ManageCustomEmoji']);
    await waitFor(() => expect(api.getEmojis).toHaveBeenCalledTimes(1));
    const create = screen.getByRole('button', { name: 'Create emoji' });
    const name = screen.getByPlaceholderText('party_parrot');
    const input = screen.getByTestId('emoji-file-input') as HTMLInputElement;
    pick(input, new File(['gif'], 'PARTY.GIF', { type: '' }));
    fireEvent.change(name, { target: { value: '   ' } });
    expect(create).toBeDisabled();
    expect(name).toHaveAttribute('maxLength', '32');
    fireEvent.change(name, { target: { value: '  party  ' } });
    fireEvent.click(create);
    await waitFor(() => expect(toastTexts('success')).toEqual(['Emoji created']));
    expect(api.createEmoji).toHaveBeenCalledWith('s', { name: 'party', objectKey: 'e', isAnimated: true });
    expect(calls).toEqual(['session', 'storage', 'create', 'refresh']);
    expect(api.getEmojis).toHaveBeenCalledTimes(2);
    expect(input.value).toBe('');
    expect(screen.getByText('No file chosen')).toBeInTheDocument();
  });

  it('keeps the draft when storage fails', async () => {
    api.createEmojiUploadSession.mockResolvedValue(session('e'));
    upload.mockRejectedValue(new Error('Storage says no'));
    open(['ManageCustomEmoji']);
    pick(screen.getByTestId('emoji-file-input'), new File(['w'], 'wave.webp', { type: 'image/webp' }));
    fireEvent.change(screen.getByPlaceholderText('party_parrot'), { target: { value: 'wave' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create emoji' }));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The emoji could not be created.']));
    expect(screen.getByText('wave.webp')).toBeInTheDocument();
    expect(api.createEmoji).not.toHaveBeenCalled();
  });

  it('refuses an empty rename without a request, and a declined delete sends nothing', async () => {
    api.getEmojis.mockResolvedValue([
      { id: 'a', name: 'owl', imageUrl: 'http://x/a', isAnimated: false, isExternal: false },
      { id: 'b', name: 'wave', imageUrl: 'http://x/b', isAnimated: true, isExternal: true, sourceServerName: 'Study Hall' },
    ]);
    vi.spyOn(window, 'confirm').mockReturnValue(false);
    open(['ManageCustomEmoji']);
    const field = await screen.findByDisplayValue('owl');
    fireEvent.change(field, { target: { value: '  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(toastTexts('error')).toEqual(['The emoji name cannot be empty.']);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(window.confirm).toHaveBeenCalledWith('Delete the emoji "owl"?');
    expect(api.updateEmoji).not.toHaveBeenCalled();
    expect(api.deleteEmoji).not.toHaveBeenCalled();
    // The external one counts and is read-only.
    expect(document.querySelector('.emoji-card.is-readonly .emoji-card-copy > span')).toHaveTextContent('Study Hall • Animated');
    expect(screen.getAllByRole('button', { name: 'Delete' })).toHaveLength(1);
  });
});

const invite = (id: string): Invite => ({
  id,
  code: `CODE${id}`,
  expiresAt: null,
  maxUses: id === '2' ? 10 : null,
  useCount: 3,
  createdAt: '2030-01-01T10:00:00.000Z',
  creatorDisplayName: 'Alice',
});

describe('ServerSettingsModal: invites', () => {
  it('deleting the latest invite shows the first of the list on the card, and the last one removes the card', async () => {
    api.getInvites.mockResolvedValueOnce([invite('2')]).mockResolvedValue([invite('new'), invite('2')]);
    api.createInvite.mockResolvedValue(invite('new'));
    api.deleteInvite.mockResolvedValue(undefined);
    open(['CreateInvites', 'ManageInvites']);
    await screen.findByText('Uses: 3 / 10', { selector: '.invite-settings-copy span' });
    fireEvent.click(screen.getByRole('button', { name: 'Create 24-hour link' }));
    await waitFor(() => expect(screen.getByTestId('invite-settings-card').textContent).toContain('CODEnew'));
    expect(api.createInvite).toHaveBeenCalledWith('s', { expiresInHours: 24, isUnlimited: false });
    expect(toastTexts('success')).toEqual(['24-hour invite link created']);
    const rows = () => [...document.querySelectorAll<HTMLElement>('.invite-settings-list-item')];
    fireEvent.click(within(rows()[0]!).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.getByTestId('invite-settings-card').textContent).toContain('CODE2'));
    expect(toastTexts('info')).toEqual(['Invite link deleted']);
    expect(screen.getByText('Uses: 3 / 10', { selector: '.invite-modal-chip' })).toBeInTheDocument();
    fireEvent.click(within(rows()[0]!).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByTestId('invite-settings-card')).toBeNull());
  });

  it.each([
    [
      'create and manage',
      ['CreateInvites', 'ManageInvites'],
      { body: 'A link lasts 24 hours unless you make it permanent.', chip: 'Create and manage', hint: false, button: 'Create 24-hour link', enabled: true, switch: true },
    ],
    ['create only', ['CreateInvites'], { body: 'The links you create last 24 hours.', chip: 'Create only', hint: false, button: 'Create 24-hour link', enabled: true, switch: false }],
    [
      'manage only',
      ['ManageInvites'],
      { body: 'You do not have permission to create a new invite in this server.', chip: 'Manage only', hint: true, button: 'Create 24-hour link', enabled: false, switch: false },
    ],
  ] as const)('%s: the body, the access chip, the hint and the button say what the user may do', async (_case, permissions, expected) => {
    open([...permissions]);
    const section = document.querySelector('.server-settings-tab .modal-card')!;
    expect(section.querySelector('.settings-section-head p')?.textContent).toBe(expected.body);
    expect(section.querySelector('.settings-chip')?.textContent).toBe(expected.chip);
    expect(section.querySelector('.field-hint')?.textContent ?? null).toBe(expected.hint ? 'Creating links needs the Create invites permission.' : null);
    expect(screen.queryByRole('checkbox') !== null).toBe(expected.switch);
    expect(screen.getByRole('button', { name: expected.button }).hasAttribute('disabled')).toBe(!expected.enabled);
    if (expected.switch) {
      fireEvent.click(screen.getByRole('checkbox'));
      expect(screen.getByRole('button', { name: 'Create permanent link' })).toBeEnabled();
    }
    await Promise.resolve();
    expect(api.getInvites).toHaveBeenCalledTimes((permissions as readonly string[]).includes('ManageInvites') ? 1 : 0);
  });

  it('says so when the server has no invite links', async () => {
    open(['ManageInvites']);
    await screen.findByText('There are no recorded invite links for this server yet.');
  });
});
