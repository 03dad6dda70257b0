// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userApi } from '../api';
import { useSettingsStore } from '../settings/settingsStore';
import { useAuthStore } from '../session/authStore';
import { makeMember } from '../test/storeFactories';
import type { User } from '../records';
import {
  applyPresencePreference,
  effectivePresence,
  normalizePresence,
  presenceAppearance,
  presencePreferenceKey,
  readPresencePreference,
  usePresenceStore,
} from './presence';
import { useRealtimeStore } from './realtimeStore';
import { useServerStore } from './serverStore';
import { useToastStore } from './toastStore';

const me: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@example.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

beforeEach(() => {
  localStorage.clear();
  usePresenceStore.setState({ preference: 'online' });
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useRealtimeStore.getState().reset();
  useServerStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('reading the preference', () => {
  it.each([
    ['busy', 'online', 'offline'],
    ['dnd', 'dnd', 'dnd'],
    ['', 'online', 'offline'],
  ])('a stored %j reads as %s, while normalizePresence gives %s', (stored, read, normalized) => {
    localStorage.setItem(presencePreferenceKey, stored);
    expect(readPresencePreference()).toBe(read);
    expect(normalizePresence(stored)).toBe(normalized);
  });

  it('after reset a new page reads online', async () => {
    usePresenceStore.getState().setPreference('idle');
    expect(localStorage.getItem(presencePreferenceKey)).toBe('idle');
    usePresenceStore.getState().reset();
    expect(localStorage.getItem(presencePreferenceKey)).toBeNull();

    vi.resetModules();
    const fresh = await import('./presence');
    expect(fresh.usePresenceStore.getState().preference).toBe('online');
  });

  it('a new page starts from the stored choice', async () => {
    localStorage.setItem(presencePreferenceKey, 'dnd');
    vi.resetModules();
    const fresh = await import('./presence');
    expect(fresh.usePresenceStore.getState().preference).toBe('dnd');
  });
});

describe('showing a presence', () => {
  it.each([
    ['connecting', 'dnd', 'dnd'],
    ['connected', 'idle', 'idle'],
    ['error', 'online', 'offline'],
    ['disconnected', 'dnd', 'offline'],
  ] as const)('effectivePresence with the hub %s and the choice %s gives %s', (hub, preference, expected) => {
    expect(effectivePresence(hub, 'online', preference)).toBe(expected);
  });

  it('presenceAppearance gives the label in the current language and the colour; unknown values look offline', () => {
    useSettingsStore.setState({ localePreference: 'en' });
    expect(presenceAppearance('idle')).toEqual({ label: 'Away', labelKey: 'presence.idle', color: '#f6c760' });
    expect(presenceAppearance('busy')).toEqual({ label: 'Offline', labelKey: 'presence.offline', color: '#8e97ab' });
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(presenceAppearance('dnd')).toMatchObject({ label: 'Meşgul', color: '#ff8f8f' });
  });
});

describe('applyPresencePreference', () => {
  function signIn() {
    useAuthStore.setState({ user: { ...me }, isAuthenticated: true });
    useServerStore.getState().setMembers('s1', [makeMember({ userId: 'me' })]);
    useServerStore.getState().setMemberDirectoryPage('s2', { members: [makeMember({ userId: 'me' })], nextCursor: null });
  }

  it('with the hub disconnected stores dnd but shows and sends offline', async () => {
    signIn();
    const patch = vi.spyOn(userApi, 'updateMe').mockResolvedValue({ ...me, status: 'offline' });

    await applyPresencePreference('dnd');

    expect(usePresenceStore.getState().preference).toBe('dnd');
    expect(localStorage.getItem(presencePreferenceKey)).toBe('dnd');
    expect(useAuthStore.getState().user?.status).toBe('offline');
    expect(JSON.parse(localStorage.getItem('user') ?? '{}').status).toBe('offline');
    expect(useServerStore.getState().members.s1?.[0]?.status).toBe('offline');
    expect(useServerStore.getState().memberDirectory.s2?.[0]?.status).toBe('offline');
    expect(patch).toHaveBeenCalledExactlyOnceWith({ status: 'offline' });
  });

  it('with the hub connected publishes the choice itself', async () => {
    signIn();
    useRealtimeStore.getState().setStatus('connected');
    const patch = vi.spyOn(userApi, 'updateMe').mockResolvedValue({ ...me, status: 'idle' });
    await applyPresencePreference('idle');
    expect(useAuthStore.getState().user?.status).toBe('idle');
    expect(patch).toHaveBeenCalledWith({ status: 'idle' });
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it('while signed out only stores the choice', async () => {
    const patch = vi.spyOn(userApi, 'updateMe');
    useServerStore.getState().setMembers('s1', [makeMember({ userId: 'me' })]);
    await applyPresencePreference('idle');
    expect(usePresenceStore.getState().preference).toBe('idle');
    expect(useServerStore.getState().members.s1?.[0]?.status).toBe('online');
    expect(patch).not.toHaveBeenCalled();
  });

  it('a refused update shows the error toast, keeps the local change and does not reject', async () => {
    signIn();
    useSettingsStore.setState({ localePreference: 'en' });
    useRealtimeStore.getState().setStatus('connected');
    vi.spyOn(userApi, 'updateMe').mockRejectedValue(new Error('500'));

    await expect(applyPresencePreference('dnd')).resolves.toBeUndefined();

    expect(useToastStore.getState().toasts).toMatchObject([{ type: 'error', message: 'Status could not be updated.' }]);
    expect(useAuthStore.getState().user?.status).toBe('dnd');
    expect(usePresenceStore.getState().preference).toBe('dnd');
  });
});
