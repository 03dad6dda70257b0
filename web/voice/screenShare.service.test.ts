// @vitest-environment node
// Screen share in a voice session of the local service, on a fake media room.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../core/test/localService';
import { FakeAudio } from './testing/fakeAudio';
import { FakeMediaClient, FakeMediaStreamTrack, gate } from './testing/fakeLivekit';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const { authApi, serverApi } = await import('../core/api');
const { useAuthStore } = await import('../core/session');
const { defaultScreenSharePreferences, loadServerBundle, useServerStore, useVoiceStore } = await import('../core/stores');
const { useToastStore } = await import('../core/stores/toastStore');
const { useSettingsStore } = await import('../core/settings/settingsStore');
const voice = await import('./index');
const { resetVoiceRuntime } = await import('./runtime');
const { resetSessionState } = await import('./session');
const { resetLeaveQueueState } = await import('./leaveQueue');
const { screenShareArguments, screenShareSurfaceLabel } = await import('./screenShare');

const { alice, bob } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby } = socialFixtureIds.channels;
const { aliceBob } = socialFixtureIds.conversations;

let client: FakeMediaClient;

const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => `${type}: ${message}`);
const shares = () => useVoiceStore.getState().screenShares.map(({ userId, label, isLocal, videoTrack, audioTrack }) => ({
  userId,
  label,
  isLocal,
  video: !!videoTrack,
  audio: !!audioTrack,
}));
const shareCalls = () => client.room.localParticipant.screenShareCalls.map((call) => call.enabled);
const withDisplayCapture = (supported: boolean): void =>
  void vi.stubGlobal('navigator', { mediaDevices: supported ? { getDisplayMedia: () => Promise.reject(new Error('not here')) } : {} });

afterAll(() => harness.stop());

beforeEach(async () => {
  harness.reset();
  vi.stubGlobal('Audio', FakeAudio);
  withDisplayCapture(true);
  client = new FakeMediaClient(alice, 'Alice');
  resetVoiceRuntime(client);
  resetSessionState();
  resetLeaveQueueState();
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  useSettingsStore.setState({ localePreference: 'en' });
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  useServerStore.getState().setServers(await serverApi.getAll());
  await loadServerBundle(lounge);
  useToastStore.setState({ toasts: [] });
});

afterEach(async () => {
  await voice.leaveActiveVoiceSession({ playSound: false });
  vi.unstubAllGlobals();
});

async function joinLobby() {
  await voice.joinVoiceChannel(lobby);
  useToastStore.setState({ toasts: [] });
}

describe('the presets', () => {
  it.each([
    ['720p', 30, 1280, 720, 2_500_000, 'text'],
    ['720p', 60, 1280, 720, 4_000_000, 'motion'],
    ['900p', 30, 1600, 900, 3_500_000, 'text'],
    ['900p', 60, 1600, 900, 5_500_000, 'motion'],
    ['1080p', 30, 1920, 1080, 5_000_000, 'detail'],
    ['1080p', 60, 1920, 1080, 8_000_000, 'motion'],
    ['4k', 30, 1920, 1080, 5_000_000, 'detail'],
  ] as const)('%s at %i fps captures %ix%i, sends at most %i bit/s with the hint %s', (resolution, frameRate, width, height, maxBitrate, hint) => {
    const preferences = { ...defaultScreenSharePreferences, resolution: resolution as '1080p', frameRate };
    expect(screenShareArguments(preferences)).toEqual({
      capture: {
        audio: false,
        systemAudio: 'exclude',
        resolution: { width, height, frameRate },
        contentHint: hint,
        surfaceSwitching: 'include',
        selfBrowserSurface: 'exclude',
        video: true,
      },
      publish: { screenShareEncoding: { maxBitrate, maxFramerate: frameRate } },
    });
  });

  it('asks for the system sound only when audio is wanted', () => {
    expect(screenShareArguments({ ...defaultScreenSharePreferences, includeAudio: true }).capture).toMatchObject({ audio: true, systemAudio: 'include' });
  });

  it.each([
    ['browser', 'Browser tab'],
    ['window', 'Window'],
    ['monitor', 'Full screen'],
    ['application', 'Screen'],
    [undefined, 'Screen'],
  ])('names the surface %s "%s"', (displaySurface, label) => {
    const track = { mediaStreamTrack: new FakeMediaStreamTrack('video', displaySurface ? { displaySurface } : {}).asMediaStreamTrack() };
    expect(screenShareSurfaceLabel({ kind: 'video', source: 'screen_share', trackSid: 's', videoTrack: track } as never)).toBe(label);
  });
});

describe('starting a share', () => {
  type Setup = () => Promise<void> | void;
  const abort = (name: string) => Object.assign(new Error(name), { name });
  it.each<[string, Setup, string[]]>([
    ['outside any voice session', () => undefined, ['info: You need to be in a voice channel first to start a stream.']],
    ['in a conversation call', () => voice.joinConversationVoice(aliceBob).then(() => useToastStore.setState({ toasts: [] })), ['info: You need to be in a voice channel first to start a stream.']],
    ['without the permission to stream', () => joinLobby().then(() => useVoiceStore.setState({ canShareScreen: false })), ['info: You do not have permission to start a screen share in this channel.']],
    ['where the page cannot capture the display', () => joinLobby().then(() => withDisplayCapture(false)), ['error: Screen sharing is not supported on this device.']],
    ['when the picker is closed', () => joinLobby().then(() => void (client.room.localParticipant.screenShareError = abort('AbortError'))), []],
    ['when the capture is refused', () => joinLobby().then(() => void (client.room.localParticipant.screenShareError = abort('NotAllowedError'))), []],
    ['when the capture fails otherwise', () => joinLobby().then(() => void (client.room.localParticipant.screenShareError = abort('NotReadableError'))), ['error: Screen sharing could not be started.']],
  ])('%s shares nothing and says only what it must', async (_case, setup, expected) => {
    await setup();
    await voice.startScreenShare();
    expect(toasts()).toEqual(expected);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null, screenShareStarting: false });
  });

  it('publishes the preset, lists the own share first and shows it', async () => {
    await joinLobby();
    useVoiceStore.getState().setScreenSharePreferences({ resolution: '900p', frameRate: 60, includeAudio: false, contentHint: 'motion' });
    client.room.connectRemote(bob, { name: 'Bob' });
    client.room.startRemoteShare(bob, { displaySurface: 'window' });
    const picker = gate();
    client.room.localParticipant.screenShareGate = picker;

    const started = voice.startScreenShare();
    expect(useVoiceStore.getState().screenShareStarting).toBe(true);
    picker.resolve();
    await started;

    const [call] = client.room.localParticipant.screenShareCalls;
    expect(call?.options).toMatchObject({ resolution: { width: 1600, height: 900, frameRate: 60 }, contentHint: 'motion' });
    expect(call?.publishOptions).toEqual({ screenShareEncoding: { maxBitrate: 5_500_000, maxFramerate: 60 } });
    expect(shares()).toEqual([
      { userId: alice, label: 'Full screen share', isLocal: true, video: true, audio: false },
      { userId: bob, label: 'Window share', isLocal: false, video: true, audio: false },
    ]);
    const state = useVoiceStore.getState();
    expect(state.activeScreenShareUserId).toBe(alice);
    expect(state.screenShareStarting).toBe(false);
    expect(state.participants.map(({ userId, isScreenSharing, screenShareLabel }) => ({ userId, isScreenSharing, screenShareLabel }))).toEqual([
      { userId: alice, isScreenSharing: true, screenShareLabel: 'Full screen' },
      { userId: bob, isScreenSharing: true, screenShareLabel: 'Window' },
    ]);
    expect(toasts()).toEqual(['success: The stream started.']);
  });
});

describe('stopping and restarting', () => {
  it('stops with a toast and forgets the share it showed', async () => {
    await joinLobby();
    await voice.startScreenShare(true);
    await voice.stopScreenShare();
    expect(shareCalls()).toEqual([true, false]);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null });
    expect(useVoiceStore.getState().participants.find((entry) => entry.userId === alice)).toMatchObject({ isScreenSharing: false, screenShareLabel: null });
    expect(toasts()).toEqual(['info: The stream ended.']);
  });

  it('only refreshes when there is nothing of its own to stop, and ignores a failing stop', async () => {
    await joinLobby();
    await voice.stopScreenShare();
    expect(shareCalls()).toEqual([]);
    await voice.startScreenShare(true);
    const local = client.room.localParticipant;
    local.setScreenShareEnabled = vi.fn(async () => Promise.reject(new Error('gone')));
    await expect(voice.stopScreenShare(true)).resolves.toBeUndefined();
    expect(toasts()).toEqual([]);
  });

  it('restarts silently: a stop, then a start with the current preset', async () => {
    await joinLobby();
    await voice.startScreenShare(true);
    useVoiceStore.getState().setScreenSharePreferences({ ...defaultScreenSharePreferences, resolution: '720p' });
    await voice.restartScreenShare();
    expect(shareCalls()).toEqual([true, false, true]);
    expect(client.room.localParticipant.screenShareCalls[2]?.options?.resolution).toEqual({ width: 1280, height: 720, frameRate: 30 });
    expect(useVoiceStore.getState().activeScreenShareUserId).toBe(alice);
    expect(toasts()).toEqual([]);
  });

  it('ends the share silently on leave and puts the preferences back', async () => {
    await joinLobby();
    useVoiceStore.getState().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: true, contentHint: 'motion' });
    await voice.startScreenShare(true);
    const room = client.room;
    const screen = room.localParticipant.getTrackPublication('screen_share' as never)?.track?.mediaStreamTrack;
    await voice.leaveActiveVoiceSession({ playSound: false });
    expect(room.localParticipant.screenShareCalls.map((call) => call.enabled)).toEqual([true, false]);
    expect(screen?.readyState).toBe('ended');
    expect(toasts()).toEqual([]);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null, screenSharePreferences: defaultScreenSharePreferences });
  });

  it('stops a capture whose picker was still open when the user left', async () => {
    await joinLobby();
    const room = client.room;
    const picker = gate();
    room.localParticipant.screenShareGate = picker;
    const started = voice.startScreenShare();
    await voice.leaveActiveVoiceSession({ playSound: false });
    picker.resolve();
    await started;
    expect(room.localParticipant.isScreenShareEnabled).toBe(false);
    expect(room.localParticipant.screenShareCalls.map((call) => call.enabled)).toEqual([true, false]);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], screenShareStarting: false });
    expect(toasts()).toEqual([]);
  });
});

describe("others' shares", () => {
  it('follow the room: waiting for the track, then the video; gone with their sharer', async () => {
    await joinLobby();
    client.room.connectRemote(bob, { name: 'Bob' });
    client.room.startRemoteShare(bob, { subscribed: false, audio: true });
    expect(shares()).toEqual([{ userId: bob, label: 'Screen share', isLocal: false, video: false, audio: false }]);
    useVoiceStore.getState().setActiveScreenShare(bob);

    client.room.subscribeRemoteShare(bob);
    expect(shares()).toEqual([{ userId: bob, label: 'Screen share', isLocal: false, video: true, audio: true }]);

    client.room.stopRemoteShare(bob);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null });

    client.room.startRemoteShare(bob);
    useVoiceStore.getState().setActiveScreenShare(bob);
    client.room.disconnectRemote(bob);
    expect(useVoiceStore.getState()).toMatchObject({ screenShares: [], activeScreenShareUserId: null });
  });
});
