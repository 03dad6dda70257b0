// The voice stage, the share view and the share dialog, on stores seeded by hand.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../core/records';
import { useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { defaultScreenSharePreferences, useServerStore, useVoiceStore, type ScreenShareInfo } from '../core/stores';
import { makeChannel, makeMember, makeParticipant, makeServer } from '../core/test/storeFactories';
import { avatarColorFor } from './avatarColor';
import { asClientTrack } from './media/livekit';
import { stageCardOf } from './stageCard';
import { FakeScreenTrack } from './testing/fakeLivekit';

const engine = vi.hoisted(() => ({ start: vi.fn(), stop: vi.fn(), restart: vi.fn() }));
vi.mock('./screenShare', async (original) => ({
  ...(await original<typeof import('./screenShare')>()),
  startScreenShare: engine.start,
  stopScreenShare: engine.stop,
  restartScreenShare: engine.restart,
  isScreenShareSupported: () => true,
}));
const services = vi.hoisted(() => ({ join: vi.fn() }));
vi.mock('../core/services', async (original) => ({ ...(await original<typeof import('../core/services')>()), joinVoiceChannel: services.join }));

const { VoiceStage } = await import('./VoiceStage');
const { ScreenShareView } = await import('./ScreenShareView');
const { ScreenShareModal } = await import('./ScreenShareModal');

const me: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@example.test',
  avatarUrl: '/me.png',
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};
const serverId = 'server-1';
const channel = makeChannel({ id: 'voice-1', serverId, type: 'voice', name: 'Lounge', topic: null, effectivePermissions: ['ViewChannel', 'Connect', 'Speak'] });

beforeEach(() => {
  useSettingsStore.setState({ localePreference: 'en', localMutedUsersByServer: {} });
  useAuthStore.setState({ user: me });
  useVoiceStore.getState().resetAll();
  useServerStore.setState({ servers: [makeServer({ id: serverId })], activeServerId: serverId, channels: { [serverId]: [channel] }, members: { [serverId]: [] } });
  for (const call of Object.values(engine)) call.mockReset().mockResolvedValue(undefined);
  services.join.mockReset().mockResolvedValue(undefined);
});

afterEach(() => vi.clearAllMocks());

describe('avatarColorFor', () => {
  it.each([
    ['', '#4b8eff'],
    ['a', '#5a78c9'],
    // The running value reaches 10,018,902,080 here; a hash wrapping every step would give #4b8eff.
    ['00000000-0000-0000-0000-000000000000', '#3f567a'],
  ])('gives %j the colour %s', (id, colour) => {
    expect(avatarColorFor(id)).toBe(colour);
  });
});

describe('a participant card', () => {
  const base = { me, members: [], localMutedIds: [] as string[] };
  it.each([
    ['speaking', { isSpeaking: true }, [], true, 'voice.view.stateSpeaking', 'voice.view.noteLineOpen'],
    ['speaking while muted', { isSpeaking: true, isMuted: true }, [], false, 'voice.view.stateMicOff', 'voice.view.noteMicOff'],
    ['speaking, muted by the user', { isSpeaking: true }, ['ana'], false, 'voice.view.stateLocallyMuted', 'voice.view.noteOnlyYouMuted'],
    ['muted by both', { isMuted: true }, ['ana'], false, 'voice.view.stateLocallyMuted', 'voice.view.noteOnlyYouMuted'],
    ['quiet', {}, [], false, 'voice.view.stateReady', 'voice.view.noteLineOpen'],
  ] as const)('%s', (_case, fields, muted, speaking, stateKey, noteKey) => {
    const card = stageCardOf({ ...base, localMutedIds: muted, participant: makeParticipant({ userId: 'ana', displayName: 'ana', ...fields }) });
    expect(card).toMatchObject({ speaking, stateKey, noteKey, initial: 'A' });
  });

  it('never shows the user as locally muted, and finds avatars in the member list and the own record', () => {
    const own = stageCardOf({ ...base, localMutedIds: ['me'], participant: makeParticipant({ userId: 'me', isSpeaking: true }) });
    expect(own).toMatchObject({ locallyMuted: false, speaking: true, avatarUrl: '/me.png' });
    const member = makeMember({ userId: 'ana', avatarUrl: '/ana.png' });
    expect(stageCardOf({ ...base, members: [member], participant: makeParticipant({ userId: 'ana' }) }).avatarUrl).toBe('/ana.png');
    expect(stageCardOf({ ...base, participant: makeParticipant({ userId: 'ana', displayName: '' }) })).toMatchObject({ avatarUrl: null, initial: '' });
  });
});

describe('VoiceStage', () => {
  const renderStage = () => render(<VoiceStage channel={channel} onLeaveChannel={vi.fn()} />);

  it('offers the join while the user is elsewhere, disabled during any join', () => {
    renderStage();
    expect(screen.getByText('Stage is ready')).toBeInTheDocument();
    // A voice channel without a topic shows none (no other channel's).
    expect(document.querySelector('.voice-panel .center-panel-subtitle')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Join voice' }));
    expect(services.join).toHaveBeenCalledWith('voice-1');
    act(() => useVoiceStore.setState({ connecting: true, activeChannelId: 'voice-2' }));
    expect(screen.getByRole('button', { name: 'Connecting...' })).toBeDisabled();
    expect(screen.getByText('Connecting')).toBeInTheDocument();
  });

  it('offers no join where the channel refuses connecting, and says so', () => {
    render(<VoiceStage channel={{ ...channel, effectivePermissions: ['ViewChannel', 'Speak'] }} onLeaveChannel={vi.fn()} />);
    expect(screen.queryByRole('button', { name: 'Join voice' })).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('You cannot connect to this voice channel.');
  });

  it('shows one card per participant once joined, and the empty stage when nobody is listed yet', () => {
    useVoiceStore.setState({ activeChannelId: 'voice-1', participants: [] });
    renderStage();
    expect(screen.getByText('You are alone for now')).toBeInTheDocument();
    act(() =>
      useVoiceStore.setState({
        participants: [makeParticipant({ userId: 'me', displayName: 'Me' }), makeParticipant({ userId: 'ana', displayName: 'ana', isSpeaking: true })],
      }),
    );
    expect(screen.getByText('2 people are on the same voice line.')).toBeInTheDocument();
    const cards = document.querySelectorAll('.voice-card');
    expect([...cards].map((card) => card.className)).toEqual(['voice-card', 'voice-card is-speaking']);
    expect(within(cards[1] as HTMLElement).getByText('Speaking')).toHaveClass('voice-state', 'is-live');
    expect((cards[1]!.querySelector('.voice-avatar') as HTMLElement).style.background).not.toBe('');
    expect(screen.getByRole('button', { name: 'Leave channel' })).toBeInTheDocument();
  });
});

function shareOf(overrides: Partial<ScreenShareInfo> & { track?: FakeScreenTrack | null } = {}): ScreenShareInfo {
  const { track = new FakeScreenTrack('screen_share' as never), ...rest } = overrides;
  return {
    userId: 'ana',
    displayName: 'Ana',
    surfaceLabel: 'Window',
    label: 'Window share',
    isLocal: false,
    videoTrack: asClientTrack<'videoTrack'>(track ?? undefined),
    audioTrack: null,
    ...rest,
  };
}

describe('ScreenShareView', () => {
  const renderView = (share: ScreenShareInfo, handlers = { onCloseView: vi.fn(), onLeaveChannel: vi.fn(), onOpenShareSettings: vi.fn() }) => ({
    ...render(<ScreenShareView channel={channel} share={share} {...handlers} />),
    handlers,
  });

  it('attaches the video of the share and detaches it on every change and at the end', () => {
    const first = new FakeScreenTrack('screen_share' as never);
    const { rerender, unmount, handlers } = renderView(shareOf({ track: first }));
    const video = document.querySelector('.screen-share-video-host video') as HTMLVideoElement;
    expect(video).toHaveClass('screen-share-video');
    expect(video.autoplay && video.playsInline && !video.muted).toBe(true);
    expect(first.attached.size).toBe(1);

    const second = new FakeScreenTrack('screen_share' as never);
    rerender(<ScreenShareView channel={channel} share={shareOf({ track: second })} {...handlers} />);
    expect(first.attached.size).toBe(0);
    expect(second.attached.size).toBe(1);
    expect(document.querySelectorAll('.screen-share-video-host video')).toHaveLength(1);
    unmount();
    expect(second.attached.size).toBe(0);
  });

  it("waits for another user's track, then shows it without being reopened; its buttons lead back", () => {
    const { rerender, handlers } = renderView(shareOf({ track: null }));
    expect(screen.getByText('Video is being prepared')).toBeInTheDocument();
    expect(screen.getByText('Ana is live')).toBeInTheDocument();
    rerender(<ScreenShareView channel={channel} share={shareOf()} {...handlers} />);
    expect(document.querySelector('.screen-share-video-host video')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Back to chat' }));
    fireEvent.click(screen.getByRole('button', { name: 'Leave stream' }));
    expect(handlers.onCloseView).toHaveBeenCalledTimes(2);
  });

  it('gives the own share muted video and its own controls; focus toggles by button and double click', () => {
    const { handlers } = renderView(shareOf({ userId: 'me', isLocal: true, surfaceLabel: 'Full screen' }));
    expect((document.querySelector('.screen-share-video') as HTMLVideoElement).muted).toBe(true);
    expect(screen.queryByRole('button', { name: 'Back to chat' })).toBeNull();
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Focus', 'Stream settings', 'End stream', 'Leave channel']);
    fireEvent.click(screen.getByRole('button', { name: 'End stream' }));
    expect(engine.stop).toHaveBeenCalledWith();
    fireEvent.click(screen.getByRole('button', { name: 'Stream settings' }));
    expect(handlers.onOpenShareSettings).toHaveBeenCalled();

    const host = document.querySelector('.screen-share-video-host')!;
    fireEvent.doubleClick(host);
    expect(host).toHaveClass('is-focused');
    expect(screen.getByRole('button', { name: 'Exit focus' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Exit focus' }));
    expect(host).not.toHaveClass('is-focused');
  });
});

describe('ScreenShareModal', () => {
  const ownShare = () => shareOf({ userId: 'me', isLocal: true, surfaceLabel: 'Full screen', label: 'Full screen share' });

  it('stores a change while not live, and restarts the live share on one', () => {
    useVoiceStore.setState({ activeChannelId: 'voice-1', canShareScreen: true });
    render(<ScreenShareModal onClose={vi.fn()} />);
    expect(screen.getByText('Connected channel: Lounge')).toBeInTheDocument();
    expect(screen.getByText('Selected profile: 1080p • 30 FPS')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /^720p/ }));
    expect(useVoiceStore.getState().screenSharePreferences).toEqual({ ...defaultScreenSharePreferences, resolution: '720p', contentHint: 'text' });
    expect(engine.restart).not.toHaveBeenCalled();

    act(() => useVoiceStore.setState({ screenShares: [ownShare()] }));
    fireEvent.click(screen.getByRole('button', { name: /^60 FPS/ }));
    expect(useVoiceStore.getState().screenSharePreferences).toMatchObject({ frameRate: 60, contentHint: 'motion' });
    expect(engine.restart).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('checkbox'));
    expect(screen.getByText('System audio was requested, but this source did not provide an audio track.')).toBeInTheDocument();
    expect(screen.getByText('Full screen is currently visible to other participants.')).toBeInTheDocument();
  });

  it('starts and closes once the share is shown; stays open when the picker was closed', async () => {
    useVoiceStore.setState({ activeChannelId: 'voice-1', canShareScreen: true });
    const onClose = vi.fn();
    render(<ScreenShareModal onClose={onClose} />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Start stream' })));
    expect(engine.start).toHaveBeenCalledWith();
    expect(onClose).not.toHaveBeenCalled();

    engine.start.mockImplementation(async () => useVoiceStore.setState({ screenShares: [ownShare()], activeScreenShareUserId: 'me' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Start stream' })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('cannot start outside a voice channel or without the permission', () => {
    const { unmount } = render(<ScreenShareModal onClose={vi.fn()} />);
    expect(screen.getAllByText('You need to be in a voice channel first to start a stream.')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Start stream' })).toBeDisabled();
    unmount();
    useVoiceStore.setState({ activeChannelId: 'voice-1', canShareScreen: false });
    render(<ScreenShareModal onClose={vi.fn()} />);
    expect(screen.getByText(/You do not have permission to start a screen share/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Start stream' })).toBeDisabled();
  });
});
