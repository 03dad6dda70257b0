// @vitest-environment jsdom
// The microphone pipeline against a fake room: the wanted-state rule, the two
// single-flight loops, capture retry, the noise-suppression rebuild and mute.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storedUserDefaults, useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { useServerStore, useVoiceStore } from '../core/stores';
import { useToastStore } from '../core/stores/toastStore';
import { makeChannel, makeMember, makeParticipant } from '../core/test/storeFactories';
import {
  createMicrophoneTrack,
  followMicrophoneSettings,
  handlePushToTalk,
  isMicrophoneWanted,
  publishMicrophone,
  refreshMicrophonePipeline,
  releaseMicrophone,
  syncMicrophoneEnabled,
  toggleMute,
} from './microphone';
import { createNoiseSuppressedStream, disposeNoiseSuppressor, suppressorWaitsForGesture } from './noiseSuppressor';
import { resetVoiceRuntime, voiceRuntime } from './runtime';
import { FakeMediaClient, FakeMediaStreamTrack, gate, type FakeLocalAudioTrack, type FakeRoom } from './testing/fakeLivekit';

vi.mock('./noiseSuppressor', () => ({ createNoiseSuppressedStream: vi.fn(), disposeNoiseSuppressor: vi.fn(), suppressorWaitsForGesture: vi.fn(() => false) }));

/** Enough of a media stream for the pipeline: the tracks it was made with. */
class FakeMediaStream {
  constructor(private readonly tracks: MediaStreamTrack[] = []) {}
  getAudioTracks(): MediaStreamTrack[] {
    return this.tracks;
  }
}

const me = 'user-me';
const serverId = 'server-1';
const channelId = 'channel-voice';

let client: FakeMediaClient;
let room: FakeRoom;
let stopFollowing: () => void;
/** Tracks the fake suppressor handed out, in order. */
let processedTracks: FakeMediaStreamTrack[];

const participant = () => room.localParticipant;
const published = () => voiceRuntime.currentPublishedAudioTrack as FakeLocalAudioTrack;
const rawTrack = () => voiceRuntime.currentLocalAudioTrack!.mediaStreamTrack;
const toasts = () => useToastStore.getState().toasts.map(({ message }) => message);

function setServerMuted(muted: boolean): void {
  useServerStore.getState().setMembers(serverId, [makeMember({ userId: me, isMuted: muted })]);
}

/** A connected room with the microphone captured, published and applied. */
async function joinWithMicrophone(): Promise<void> {
  voiceRuntime.currentRoom = room;
  voiceRuntime.currentLocalAudioTrack = await createMicrophoneTrack();
  await publishMicrophone(room);
  await syncMicrophoneEnabled();
}

beforeEach(() => {
  vi.stubGlobal('MediaStream', FakeMediaStream);
  processedTracks = [];
  vi.mocked(createNoiseSuppressedStream).mockReset().mockImplementation(async () => {
    const track = new FakeMediaStreamTrack();
    processedTracks.push(track);
    return new FakeMediaStream([track.asMediaStreamTrack()]) as unknown as MediaStream;
  });
  vi.mocked(disposeNoiseSuppressor).mockReset();
  client = new FakeMediaClient(me, 'Me');
  resetVoiceRuntime(client);
  room = client.createRoom();
  useSettingsStore.setState({ localePreference: 'en', noiseSuppressionEnabled: false, voiceActivationMode: 'open-mic', micDeviceId: null });
  useAuthStore.getState().setAuth({ ...storedUserDefaults, id: me, displayName: 'Me' }, 'token', 'refresh');
  useServerStore.getState().reset();
  useServerStore.getState().setChannels(serverId, [makeChannel({ id: channelId, serverId, type: 'voice' })]);
  setServerMuted(false);
  useVoiceStore.getState().resetAll();
  useVoiceStore.getState().setActiveChannel(channelId);
  useVoiceStore.getState().setParticipants([makeParticipant({ userId: me })]);
  useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: true });
  useToastStore.setState({ toasts: [] });
  stopFollowing = followMicrophoneSettings();
});

afterEach(() => {
  stopFollowing();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the wanted state', () => {
  it.each`
    mode              | pressed  | manual   | deafened | serverMuted | wanted
    ${'open-mic'}     | ${false} | ${false} | ${false} | ${false}    | ${true}
    ${'open-mic'}     | ${true}  | ${false} | ${false} | ${false}    | ${true}
    ${'open-mic'}     | ${false} | ${true}  | ${false} | ${false}    | ${false}
    ${'open-mic'}     | ${false} | ${false} | ${true}  | ${false}    | ${false}
    ${'open-mic'}     | ${false} | ${false} | ${false} | ${true}     | ${false}
    ${'push-to-talk'} | ${false} | ${false} | ${false} | ${false}    | ${false}
    ${'push-to-talk'} | ${true}  | ${false} | ${false} | ${false}    | ${true}
    ${'push-to-talk'} | ${true}  | ${true}  | ${false} | ${false}    | ${false}
    ${'push-to-talk'} | ${true}  | ${false} | ${true}  | ${false}    | ${false}
    ${'push-to-talk'} | ${true}  | ${false} | ${false} | ${true}     | ${false}
  `('$mode, pressed $pressed, manual $manual, deafened $deafened, server-muted $serverMuted: on is $wanted', async ({ mode, pressed, manual, deafened, serverMuted, wanted }) => {
    await joinWithMicrophone();
    useSettingsStore.setState({ voiceActivationMode: mode });
    voiceRuntime.manualMutePreference = manual;
    useVoiceStore.getState().setDeafened(deafened);
    setServerMuted(serverMuted);
    await handlePushToTalk(pressed);
    expect(isMicrophoneWanted()).toBe(wanted);
    expect(participant().microphoneEnabled).toBe(wanted);
    expect(useVoiceStore.getState().isMuted).toBe(!wanted);
    expect(useVoiceStore.getState().participants[0]).toMatchObject({ isMuted: !wanted });
    expect(useVoiceStore.getState().pushToTalkPressed).toBe(pressed);
  });

  it('push-to-talk: off until pressed, on while held, off on release; switching to open mic while held clears the press and stays on', async () => {
    useSettingsStore.setState({ voiceActivationMode: 'push-to-talk' });
    await joinWithMicrophone();
    expect(participant().microphoneEnabled).toBe(false);
    await handlePushToTalk(true);
    expect(participant().microphoneEnabled).toBe(true);
    await handlePushToTalk(false);
    expect(participant().microphoneEnabled).toBe(false);
    await handlePushToTalk(true);
    useSettingsStore.getState().setVoiceActivationMode('open-mic');
    await voiceRuntime.microphoneEnabledSyncPromise;
    expect([voiceRuntime.pushToTalkPressed, useVoiceStore.getState().pushToTalkPressed, participant().microphoneEnabled]).toEqual([false, false, true]);
  });

  it('joins with the microphone off when the user is server-muted in that server', async () => {
    setServerMuted(true);
    await joinWithMicrophone();
    expect(participant().microphoneEnabledCalls).toEqual([false]);
    expect(participant().microphoneEnabled).toBe(false);
  });
});

describe('the apply loop', () => {
  it('five requests during a pass cost one more pass that applies the last wish, never two calls at once', async () => {
    await joinWithMicrophone();
    expect(participant().microphoneEnabledCalls).toEqual([true]);
    const held = gate();
    participant().microphoneEnabledGate = held;
    voiceRuntime.manualMutePreference = true;
    const first = syncMicrophoneEnabled();
    await vi.waitFor(() => expect(participant().callsInFlight).toBe(1));
    const later: Promise<void>[] = [];
    for (let request = 0; request < 5; request += 1) {
      voiceRuntime.manualMutePreference = request % 2 === 1;
      later.push(syncMicrophoneEnabled());
    }
    expect(later.every((promise) => promise === first)).toBe(true);
    held.resolve();
    await first;
    expect(participant().microphoneEnabledCalls).toEqual([true, false, true]);
    expect(participant().mostCallsInFlight).toBe(1);
    expect(voiceRuntime.microphoneEnabledSyncPromise).toBeNull();
    expect(useVoiceStore.getState().isMuted).toBe(false);
  });

  it('captures and publishes again a microphone that went missing; a failed recovery leaves it off and warns', async () => {
    voiceRuntime.currentRoom = room;
    client.captureScripts = [new Error('busy'), new Error('still busy')];
    vi.useFakeTimers();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const failed = syncMicrophoneEnabled();
    await vi.advanceTimersByTimeAsync(150);
    await failed;
    expect(warn).toHaveBeenCalledWith('[voice] microphone recovery failed', expect.objectContaining({ message: 'still busy' }));
    expect(voiceRuntime.currentPublishedAudioTrack).toBeNull();
    expect(useVoiceStore.getState().isMuted).toBe(true);
    vi.useRealTimers();
    await syncMicrophoneEnabled();
    expect(participant().published).toHaveLength(1);
    expect(participant().microphoneEnabled).toBe(true);
    warn.mockRestore();
  });
});

describe('the rebuild and the apply loops together', () => {
  it('five wishes during a rebuild wait for it and cost one apply pass, never two calls at once', async () => {
    await joinWithMicrophone();
    const held = gate();
    published().replaceGate = held;
    useSettingsStore.getState().setNoiseSuppressionEnabled(true);
    const rebuild = voiceRuntime.microphonePipelineRefreshPromise;
    await vi.waitFor(() => expect(participant().callsInFlight).toBe(1));
    const wishes: Promise<void>[] = [];
    for (let request = 0; request < 5; request += 1) {
      voiceRuntime.manualMutePreference = request % 2 === 0;
      wishes.push(syncMicrophoneEnabled());
    }
    expect(participant().microphoneEnabledCalls).toEqual([true]);
    held.resolve();
    await Promise.all([rebuild, ...wishes]);
    expect(published().replacedWith).toEqual([processedTracks[0]]);
    expect(participant().microphoneEnabledCalls).toEqual([true, false]);
    expect(participant().mostCallsInFlight).toBe(1);
    expect(useVoiceStore.getState().isMuted).toBe(true);
  });

  it('five toggles during an apply pass wait for it and cost one rebuild on the last setting', async () => {
    await joinWithMicrophone();
    const held = gate();
    participant().microphoneEnabledGate = held;
    voiceRuntime.manualMutePreference = true;
    const applying = syncMicrophoneEnabled();
    await vi.waitFor(() => expect(participant().callsInFlight).toBe(1));
    for (let toggle = 0; toggle < 5; toggle += 1) useSettingsStore.getState().setNoiseSuppressionEnabled(toggle % 2 === 0);
    const rebuild = voiceRuntime.microphonePipelineRefreshPromise;
    expect(createNoiseSuppressedStream).not.toHaveBeenCalled();
    held.resolve();
    await Promise.all([applying, rebuild]);
    expect(createNoiseSuppressedStream).toHaveBeenCalledTimes(1);
    expect(published().replacedWith).toEqual([processedTracks[0]]);
    expect(voiceRuntime.currentPublishedNoiseSuppressionPreference).toBe(true);
    expect(participant().mostCallsInFlight).toBe(1);
  });
});

describe('capture', () => {
  it('a first failure is retried 150 ms later with the fixed options', async () => {
    vi.useFakeTimers();
    useSettingsStore.setState({ micDeviceId: 'mic-2' });
    client.captureScripts = [new Error('busy')];
    const capture = createMicrophoneTrack();
    await vi.advanceTimersByTimeAsync(149);
    expect(client.captureOptions).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(capture).resolves.toBe(client.captures[0]);
    expect(client.captureOptions[1]).toEqual({
      autoGainControl: false,
      sampleRate: 48000,
      channelCount: 1,
      deviceId: 'mic-2',
      echoCancellation: true,
      noiseSuppression: false,
      voiceIsolation: false,
    });
  });

  it('two failures throw the second error', async () => {
    vi.useFakeTimers();
    client.captureScripts = [new Error('first'), new Error('second')];
    const capture = createMicrophoneTrack();
    const outcome = expect(capture).rejects.toThrow('second');
    await vi.advanceTimersByTimeAsync(150);
    await outcome;
  });
});

describe('noise suppression', () => {
  it('sends the suppressor output in the one publication, and the raw track once it is turned off', async () => {
    useSettingsStore.setState({ noiseSuppressionEnabled: true });
    await joinWithMicrophone();
    const [processed] = processedTracks;
    expect(participant().published.map(({ track }) => track)).toEqual([processed]);
    expect(voiceRuntime.currentPublishedNoiseSuppressionPreference).toBe(true);

    useSettingsStore.getState().setNoiseSuppressionEnabled(false);
    await voiceRuntime.microphonePipelineRefreshPromise;
    expect(participant().published).toHaveLength(1);
    expect(participant().unpublished).toEqual([]);
    expect(published().replacedWith).toEqual([rawTrack()]);
    expect(processed!.readyState).toBe('ended');
    expect(rawTrack().readyState).toBe('live');
    expect(voiceRuntime.currentProcessedAudioTrack).toBeNull();
    expect(disposeNoiseSuppressor).toHaveBeenCalled();

    useSettingsStore.getState().setNoiseSuppressionEnabled(true);
    await voiceRuntime.microphonePipelineRefreshPromise;
    expect(published().replacedWith).toEqual([rawTrack(), processedTracks[1]]);
    expect(participant().published).toHaveLength(1);
  });

  it('the suppressor falling back to the raw track means no processed track', async () => {
    vi.mocked(createNoiseSuppressedStream).mockImplementation(async (stream) => stream);
    useSettingsStore.setState({ noiseSuppressionEnabled: true });
    await joinWithMicrophone();
    expect(participant().published[0]!.track).toBe(rawTrack());
    expect(voiceRuntime.currentProcessedAudioTrack).toBeNull();
  });

  it('a suppressor held back by the autoplay rule sends the raw track, and the next press builds it again', async () => {
    vi.mocked(createNoiseSuppressedStream).mockImplementationOnce(async (stream) => stream);
    vi.mocked(suppressorWaitsForGesture).mockReturnValue(true);
    useSettingsStore.setState({ noiseSuppressionEnabled: true });
    await joinWithMicrophone();
    expect(participant().published[0]!.track).toBe(rawTrack());
    vi.mocked(suppressorWaitsForGesture).mockReturnValue(false);
    window.dispatchEvent(new Event('pointerdown'));
    await voiceRuntime.microphonePipelineRefreshPromise;
    expect(published().replacedWith).toEqual([processedTracks[0]]);
    window.dispatchEvent(new Event('keydown'));
    expect(voiceRuntime.microphonePipelineRefreshPromise).toBeNull();
  });

  it('five toggles during one rebuild cost one more pass, ending on the last setting', async () => {
    await joinWithMicrophone();
    const held = gate<MediaStream>();
    vi.mocked(createNoiseSuppressedStream).mockImplementationOnce(() => held.promise);
    useSettingsStore.getState().setNoiseSuppressionEnabled(true);
    const running = voiceRuntime.microphonePipelineRefreshPromise;
    await vi.waitFor(() => expect(createNoiseSuppressedStream).toHaveBeenCalled());
    for (let toggle = 0; toggle < 5; toggle += 1) useSettingsStore.getState().setNoiseSuppressionEnabled(toggle % 2 === 1);
    expect(useSettingsStore.getState().noiseSuppressionEnabled).toBe(false);
    const firstOutput = new FakeMediaStreamTrack();
    held.resolve(new FakeMediaStream([firstOutput.asMediaStreamTrack()]) as unknown as MediaStream);
    await running;
    expect(published().replacedWith).toEqual([firstOutput, rawTrack()]);
    expect(firstOutput.readyState).toBe('ended');
    expect(participant().mostCallsInFlight).toBe(1);
    expect(voiceRuntime.currentPublishedNoiseSuppressionPreference).toBe(false);
  });

  it('a toggle without a microphone only marks the rebuild as pending', async () => {
    voiceRuntime.currentRoom = room;
    useSettingsStore.getState().setNoiseSuppressionEnabled(true);
    expect(voiceRuntime.pendingMicrophonePipelineRefresh).toBe(true);
    expect(voiceRuntime.microphonePipelineRefreshPromise).toBeNull();
    expect(createNoiseSuppressedStream).not.toHaveBeenCalled();
  });

  it('a refused replacement puts the old track and fields back and stops the new output', async () => {
    await joinWithMicrophone();
    published().replaceError = new Error('refused');
    useSettingsStore.setState({ noiseSuppressionEnabled: true });
    await expect(refreshMicrophonePipeline()).rejects.toThrow('refused');
    expect(voiceRuntime.currentPublishedNoiseSuppressionPreference).toBe(false);
    expect(voiceRuntime.currentProcessedAudioTrack).toBeNull();
    expect(processedTracks[0]!.readyState).toBe('ended');
    expect(published().mediaStreamTrack).toBe(rawTrack());
    expect(voiceRuntime.microphonePipelineRefreshPromise).toBeNull();
  });

  it('a release stops the processed, published and raw tracks and forgets the publication', async () => {
    useSettingsStore.setState({ noiseSuppressionEnabled: true });
    await joinWithMicrophone();
    const raw = rawTrack();
    await releaseMicrophone(room);
    expect([processedTracks[0]!.readyState, raw.readyState]).toEqual(['ended', 'ended']);
    expect(participant().unpublished).toHaveLength(1);
    expect(voiceRuntime).toMatchObject({ currentPublishedAudioTrack: null, currentProcessedAudioTrack: null, currentPublishedNoiseSuppressionPreference: null });
  });
});

describe('manual mute', () => {
  it.each`
    case                | prepare                                                                                          | toast
    ${'server-muted'}   | ${() => setServerMuted(true)}                                                                    | ${'You are server-muted in this server. You can listen, but you cannot turn on the microphone.'}
    ${'no permission'}  | ${() => useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: false, canShareScreen: true })} | ${'You do not have permission to speak in this channel. You can remain in listen-only mode.'}
  `('$case: only the info toast, the preference stays', async ({ prepare, toast }) => {
    await joinWithMicrophone();
    (prepare as () => void)();
    await toggleMute();
    expect(toasts()).toEqual([toast]);
    expect([voiceRuntime.manualMutePreference, useVoiceStore.getState().manualMutePreference]).toEqual([false, false]);
  });

  it('flips the preference and the microphone; while deafened an unmute keeps it off', async () => {
    await joinWithMicrophone();
    await toggleMute();
    expect([useVoiceStore.getState().manualMutePreference, participant().microphoneEnabled]).toEqual([true, false]);
    useVoiceStore.getState().setDeafened(true);
    await toggleMute();
    expect([useVoiceStore.getState().manualMutePreference, participant().microphoneEnabled]).toEqual([false, false]);
    expect(toasts()).toEqual([]);
  });

  it('without a room nothing happens', async () => {
    await toggleMute();
    await handlePushToTalk(true);
    expect([voiceRuntime.manualMutePreference, voiceRuntime.pushToTalkPressed, client.captureOptions.length]).toEqual([false, true, 0]);
  });
});
