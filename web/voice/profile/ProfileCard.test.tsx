// The profile card on stores seeded by hand; the engine calls are mocked.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useConversationStore, usePresenceStore, useRealtimeStore, useServerStore, useVoiceStore, type ScreenShareInfo } from '../../core/stores';
import { makeChannel, makeConversation, makeServer } from '../../core/test/storeFactories';

const engine = vi.hoisted(() => ({ mute: vi.fn(), deafen: vi.fn(), leave: vi.fn(), stop: vi.fn(), presence: vi.fn() }));
vi.mock('../microphone', async (original) => ({ ...(await original<typeof import('../microphone')>()), toggleMute: engine.mute }));
vi.mock('../session', async (original) => ({ ...(await original<typeof import('../session')>()), toggleDeafen: engine.deafen, leaveActiveVoiceSession: engine.leave }));
vi.mock('../screenShare', async (original) => ({ ...(await original<typeof import('../screenShare')>()), stopScreenShare: engine.stop }));
vi.mock('../../core/stores/presence', async (original) => ({ ...(await original<typeof import('../../core/stores/presence')>()), applyPresencePreference: engine.presence }));

const { ProfileCard } = await import('../ProfileCard');
const { useSettingsDialogStore } = await import('../../core/stores/settingsDialogStore');

const me: User = { id: 'me', username: 'mira', displayName: 'Mira', email: 'm@example.test', avatarUrl: null, status: 'online', isPlatformAdmin: false, allowDirectMessagesFromNonFriends: true };
const voiceChannel = makeChannel({ id: 'v1', serverId: 's1', type: 'voice', name: 'Lounge' });

beforeEach(() => {
  for (const call of Object.values(engine)) call.mockReset().mockResolvedValue(undefined);
  useSettingsStore.setState({ localePreference: 'en' });
  useAuthStore.setState({ user: me });
  usePresenceStore.setState({ preference: 'dnd' });
  useRealtimeStore.setState({ status: 'connected', latencyMs: 42 });
  useVoiceStore.getState().resetAll();
  useServerStore.setState({ activeServerId: 's1', servers: [makeServer({ id: 's1', name: 'Alpha' })], channels: { s1: [voiceChannel] } });
  useConversationStore.setState({ summaries: {} });
});

const inChannel = (extra: Partial<ReturnType<typeof useVoiceStore.getState>> = {}) =>
  useVoiceStore.setState({ activeScope: 'channel', activeChannelId: 'v1', connecting: false, connectionQuality: 'good', ...extra });

describe('ProfileCard', () => {
  it('idle: the presence line, no voice buttons and no share button', () => {
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    expect(screen.getByRole('button', { name: /Mira/ })).toHaveTextContent('@mira');
    expect(screen.getByRole('img', { name: 'Ping • 42 ms' })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Voice server • not connected' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Mute microphone' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Screen share' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Sign out' })).toBeInTheDocument();
    // The live ping stays out of the identity button's name: it would change every few seconds.
    expect(screen.getByRole('button', { name: 'Mira @mira' })).toHaveAttribute('aria-describedby');
  });

  it('in Turkish, names its buttons and badges as given', () => {
    useSettingsStore.setState({ localePreference: 'tr' });
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    for (const name of ['Profili aç', 'Profil', 'Ayarlar', 'Çıkış yap', 'Mira @mira']) expect(screen.getByRole('button', { name })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Ses sunucusu • bağlı değil' })).toBeInTheDocument();
  });

  it('muted and deafened in a channel: the location, both buttons active with the "unmute" and "turn on" labels, calls reach the engine', () => {
    inChannel({ isMuted: true, isDeafened: true, canShareScreen: true });
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    expect(screen.getByRole('button', { name: /Alpha \/ Lounge/ })).toHaveClass('is-voice-active');
    const mute = screen.getByRole('button', { name: 'Unmute microphone' });
    const deafen = screen.getByRole('button', { name: 'Turn sound on' });
    expect([mute.className, deafen.className].every((name) => name.includes('is-active'))).toBe(true);
    fireEvent.click(mute);
    fireEvent.click(deafen);
    fireEvent.click(screen.getByRole('button', { name: 'Leave voice channel' }));
    expect([engine.mute, engine.deafen, engine.leave].map((call) => call.mock.calls.length)).toEqual([1, 1, 1]);
  });

  it.each([
    ['without the right to share', false, [], true, 'You may not stream in this channel', false],
    ['allowed to share', true, [], false, 'Start screen share', false],
    ['while the own share is live, even without the right', false, [{ userId: 'me', isLocal: true }], false, 'Open stream settings', true],
  ])('the share button %s', (_name, canShareScreen, shares, disabled, tooltip, stop) => {
    inChannel({ canShareScreen, screenShares: shares as unknown as ScreenShareInfo[] });
    const open = vi.fn();
    render(<ProfileCard onOpenScreenShareModal={open} />);
    const share = screen.getByRole('button', { name: 'Screen share' });
    expect(share).toHaveAttribute('title', tooltip);
    expect(share.hasAttribute('disabled')).toBe(disabled);
    expect(!!screen.queryByRole('button', { name: 'End stream' })).toBe(stop);
    if (!disabled) {
      fireEvent.click(share);
      expect(open).toHaveBeenCalledTimes(1);
    }
  });

  it('a conversation call has the voice buttons but no share button', () => {
    useConversationStore.setState({ summaries: { c1: makeConversation({ id: 'c1', name: 'Team' }) } });
    useVoiceStore.setState({ activeScope: 'conversation', activeConversationId: 'c1', canShareScreen: true, connectionQuality: 'lost' });
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    expect(screen.getByRole('button', { name: /^Team$/ })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Voice chat • connection lost' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Screen share' })).not.toBeInTheDocument();
  });

  it('hub in error: offline shown while the menu marks the stored choice; an outside press and Escape close the menu', () => {
    useRealtimeStore.setState({ status: 'error' });
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    const presence = screen.getByRole('button', { name: 'Offline' });
    fireEvent.click(presence);
    expect(screen.getByRole('menuitemradio', { name: 'Do not disturb' })).toHaveClass('is-active');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    fireEvent.click(presence);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it('reads "Kaydediliyor..." while a presence change is saved, and ends it also after a failure', async () => {
    let finish!: () => void;
    engine.presence.mockReturnValue(new Promise<void>((_resolve, reject) => (finish = () => reject(new Error('refused')))));
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Do not disturb' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Away' }));
    expect(engine.presence).toHaveBeenCalledWith('idle');
    expect(screen.getByRole('button', { name: 'Saving...' })).toBeInTheDocument();
    await act(async () => finish());
    expect(screen.queryByText('Saving...')).not.toBeInTheDocument();
  });

  it('the settings button opens the audio tab', () => {
    render(<ProfileCard onOpenScreenShareModal={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(useSettingsDialogStore.getState().openTab).toBe('audio');
  });
});
