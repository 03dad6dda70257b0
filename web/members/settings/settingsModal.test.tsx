import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { friendsApi, userApi } from '../../core/api';
import * as bridge from '../../core/bridge';
import type { FriendsOverview, UploadSession, User } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useFriendsStore, useServerStore, useToastStore } from '../../core/stores';
import { makeServer } from '../../core/test/storeFactories';
import { deferred } from '../../social/test/fixtures';
import { SettingsModal } from './SettingsModal';

vi.mock('../../core/bridge', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/bridge')>();
  return { ...actual, uploadToPresignedPost: vi.fn() };
});

const ana: User = {
  id: 'ana',
  username: 'ana',
  displayName: 'Ana',
  email: 'ana@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

const toastTexts = () => useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);
const nav = (name: string) => screen.queryByRole('button', { name });
const nameField = () => screen.getByRole('textbox', { name: 'Display name' }) as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: 'Save' });
const dmSwitch = () => screen.getByRole('button', { name: 'Allow direct messages from people who are not friends' });

function signIn(user: User = ana) {
  useAuthStore.setState({ user, isAuthenticated: true });
}

beforeEach(() => {
  localStorage.clear();
  signIn();
  useServerStore.setState({ servers: [makeServer({ id: 'server-1', name: 'Lounge' })], activeServerId: null, members: {} });
  useFriendsStore.setState({ blockedUsers: [] });
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('settings modal tabs', () => {
  it('opens on the audio tab by default and offers no server tab without an active server', () => {
    render(<SettingsModal onClose={() => {}} />);
    expect(nav('Audio')).toHaveClass('is-active');
    expect(nav('Server notifications')).toBeNull();
  });

  it('opens "server" as the profile tab without an active server', () => {
    render(<SettingsModal onClose={() => {}} initialTab="server" />);
    expect(nav('Profile')).toHaveClass('is-active');
    expect(screen.getByRole('heading', { name: 'Your profile' })).toBeInTheDocument();
  });

  it('leaves the server tab for the profile tab when the active server goes away', () => {
    useServerStore.setState({ activeServerId: 'server-1' });
    render(<SettingsModal onClose={() => {}} initialTab="server" />);
    expect(nav('Server notifications')).toHaveClass('is-active');
    act(() => useServerStore.setState({ activeServerId: null }));
    expect(nav('Profile')).toHaveClass('is-active');
    expect(nav('Server notifications')).toBeNull();
  });

  it('closes on a backdrop click even while a request runs, never on a click inside', () => {
    vi.spyOn(userApi, 'updateMe').mockReturnValue(new Promise(() => {}));
    const onClose = vi.fn();
    render(<SettingsModal onClose={onClose} initialTab="profile" />);
    fireEvent.click(dmSwitch());
    fireEvent.click(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector('.settings-modal-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('profile tab', () => {
  it('saves the name trimmed, caps the field at 64 and shows the stored name afterwards', async () => {
    const updateMe = vi.spyOn(userApi, 'updateMe').mockResolvedValue({ ...ana, displayName: 'Ana K', email: 'ignored' });
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    expect(nameField().maxLength).toBe(64);

    fireEvent.change(nameField(), { target: { value: '   ' } });
    expect(saveButton()).toBeDisabled();

    fireEvent.change(nameField(), { target: { value: '  Ana K  ' } });
    await act(async () => fireEvent.click(saveButton()));
    expect(updateMe).toHaveBeenCalledWith({ displayName: 'Ana K' });
    expect(nameField().value).toBe('Ana K');
    // Only the name and the picture come from the answer.
    expect(useAuthStore.getState().user?.email).toBe('ana@quorvel.test');
    expect(JSON.parse(localStorage.getItem('user')!)).toMatchObject({ displayName: 'Ana K' });
    expect(toastTexts()).toContain('success: Profile updated');

    act(() => useAuthStore.getState().updateUser({ displayName: 'From elsewhere' }));
    expect(nameField().value).toBe('From elsewhere');
  });

  it('shows the stored name after saving the same name with spaces around it', async () => {
    vi.spyOn(userApi, 'updateMe').mockResolvedValue({ ...ana });
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    fireEvent.change(nameField(), { target: { value: '  Ana  ' } });
    await act(async () => fireEvent.click(saveButton()));
    expect(nameField().value).toBe('Ana');
  });

  it('keeps the draft and the stored name after a failed save', async () => {
    vi.spyOn(userApi, 'updateMe').mockRejectedValue(new Error('down'));
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    fireEvent.change(nameField(), { target: { value: 'Typed' } });
    await act(async () => fireEvent.click(saveButton()));
    expect(nameField().value).toBe('Typed');
    expect(useAuthStore.getState().user?.displayName).toBe('Ana');
    expect(toastTexts()).toContain('error: Profile could not be updated');
  });

  it('uploads an avatar in three steps, and the same file again after a failure', async () => {
    const session: UploadSession = { uploadUrl: 'http://storage/up', fields: { key: 'k' }, objectKey: 'avatars/ana/1/me.png' };
    const createSession = vi.spyOn(userApi, 'createAvatarUploadSession').mockResolvedValue(session);
    const finalize = vi.spyOn(userApi, 'finalizeAvatarUpload').mockResolvedValue({ ...ana, avatarUrl: 'http://storage/me.png' });
    const upload = vi.mocked(bridge.uploadToPresignedPost);
    upload.mockReset();
    upload.mockRejectedValueOnce(new Error('Storage could not be reached.')).mockResolvedValueOnce(undefined);
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    expect(screen.getByRole('button', { name: 'Remove avatar' })).toBeDisabled();
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.accept).toBe('image/png,image/jpeg,image/webp');
    const file = new File([new Uint8Array([1, 2, 3])], 'me.png', { type: 'image/png' });

    const choose = async () => {
      Object.defineProperty(input, 'files', { value: [file], configurable: true });
      await act(async () => fireEvent.change(input));
    };
    await choose();
    // The upload's own text is not shown.
    expect(toastTexts()).toEqual(['error: Avatar could not be uploaded']);
    expect(finalize).not.toHaveBeenCalled();
    expect(input.value).toBe('');

    await choose();
    expect(createSession).toHaveBeenNthCalledWith(2, { fileName: 'me.png', contentType: 'image/png', size: 3 });
    expect(upload).toHaveBeenLastCalledWith(session, file);
    expect(finalize).toHaveBeenCalledWith({ objectKey: session.objectKey });
    expect(useAuthStore.getState().user?.avatarUrl).toBe('http://storage/me.png');
    expect(screen.getByRole('img', { name: 'Ana' })).toHaveAttribute('src', 'http://storage/me.png');
    expect(screen.getByRole('button', { name: 'Remove avatar' })).toBeEnabled();
  });

  it('moves the direct-message switch only on the answer, and names the answer\u2019s value', async () => {
    const answer = deferred<User>();
    const updateMe = vi.spyOn(userApi, 'updateMe').mockReturnValue(answer.promise);
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    fireEvent.click(dmSwitch());
    expect(updateMe).toHaveBeenCalledWith({ allowDirectMessagesFromNonFriends: false });
    expect(dmSwitch()).toHaveAttribute('aria-pressed', 'true');
    expect(dmSwitch()).toBeDisabled();
    // The service kept it on.
    await act(async () => answer.resolve({ ...ana, allowDirectMessagesFromNonFriends: true }));
    expect(dmSwitch()).toHaveAttribute('aria-pressed', 'true');
    expect(toastTexts()).toEqual(['success: Anyone may now start a direct message with you']);
  });

  it('marks the entry being unblocked; a second unblock takes the mark and the first end clears it', async () => {
    const blocked = (userId: string, blockedAt: string) => ({ userId, username: userId, displayName: userId.toUpperCase(), avatarUrl: null, blockedAt });
    useFriendsStore.setState({ blockedUsers: [blocked('bo', '2026-03-04T10:00:00Z'), blocked('cy', 'not a date')] });
    const unblocks = new Map<string, ReturnType<typeof deferred<void>>>();
    vi.spyOn(friendsApi, 'unblockUser').mockImplementation((userId) => {
      const pending = deferred<void>();
      unblocks.set(userId, pending);
      return pending.promise;
    });
    const overview = { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [blocked('cy', 'not a date')], blockedByUsers: [] };
    vi.spyOn(friendsApi, 'getOverview').mockResolvedValue(overview as FriendsOverview);
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    expect(screen.getByText('2 people')).toBeInTheDocument();
    expect(screen.getByText('Blocked: March 04, 2026')).toBeInTheDocument();
    expect(screen.getByText('Blocked: not a date')).toBeInTheDocument();

    const cards = () => screen.getAllByRole('listitem');
    fireEvent.click(within(cards()[0]!).getByRole('button', { name: 'Unblock' }));
    expect(within(cards()[0]!).getByRole('button', { name: 'Unblocking...' })).toBeDisabled();
    expect(within(cards()[1]!).getByRole('button', { name: 'Unblock' })).toBeEnabled();
    fireEvent.click(within(cards()[1]!).getByRole('button', { name: 'Unblock' }));
    expect(within(cards()[0]!).getByRole('button', { name: 'Unblock' })).toBeEnabled();

    await act(async () => unblocks.get('bo')!.resolve());
    expect(screen.queryByRole('button', { name: 'Unblocking...' })).toBeNull();
    expect(screen.getByText('1 person')).toBeInTheDocument();
    expect(toastTexts()).toContain('success: The block was removed');
  });

  it('shows the empty card with a zero count without blocked users', () => {
    render(<SettingsModal onClose={() => {}} initialTab="profile" />);
    expect(screen.getByText('0 people')).toBeInTheDocument();
    expect(screen.getByText(/You have not blocked anyone yet/)).toBeInTheDocument();
  });
});
