// @vitest-environment jsdom
// The input gain on the sent microphone, over a fake room and a fake Web Audio graph.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storedUserDefaults, useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { useServerStore, useVoiceStore } from '../core/stores';
import { makeChannel, makeParticipant } from '../core/test/storeFactories';
import { hasInputGainStage, resetInputGainStages } from './inputGain';
import { createMicrophoneTrack, followMicrophoneSettings, publishMicrophone, releaseMicrophone, syncMicrophoneEnabled } from './microphone';
import { resetVoiceRuntime, voiceRuntime } from './runtime';
import { FakeMediaClient, FakeMediaStreamTrack, type FakeRoom } from './testing/fakeLivekit';

vi.mock('./noiseSuppressor', () => ({ createNoiseSuppressedStream: vi.fn(), disposeNoiseSuppressor: vi.fn() }));

class FakeMediaStream {
  constructor(private readonly tracks: MediaStreamTrack[] = []) {}
  getAudioTracks(): MediaStreamTrack[] {
    return this.tracks;
  }
}

/** Every context made, with its gain node, the stream fed in and the output track. */
const contexts: FakeAudioContext[] = [];
class FakeAudioContext {
  closed = false;
  fedWith: FakeMediaStream | null = null;
  readonly gainNode = { gain: { value: 1 }, connect: vi.fn() };
  readonly output = new FakeMediaStreamTrack();
  constructor() {
    contexts.push(this);
  }
  createMediaStreamSource(stream: FakeMediaStream) {
    this.fedWith = stream;
    return { connect: vi.fn() };
  }
  createGain() {
    return this.gainNode;
  }
  createMediaStreamDestination() {
    return { stream: new FakeMediaStream([this.output.asMediaStreamTrack()]) };
  }
  resume = async () => undefined;
  close = async () => {
    this.closed = true;
  };
}

let room: FakeRoom;
let stopFollowing: () => void;
const sent = () => voiceRuntime.currentPublishedAudioTrack!.mediaStreamTrack;
const raw = () => voiceRuntime.currentLocalAudioTrack!.mediaStreamTrack;

async function joinWithMicrophone(): Promise<void> {
  voiceRuntime.currentRoom = room;
  voiceRuntime.currentLocalAudioTrack = await createMicrophoneTrack();
  await publishMicrophone(room);
  await syncMicrophoneEnabled();
}

beforeEach(() => {
  contexts.length = 0;
  vi.stubGlobal('MediaStream', FakeMediaStream);
  vi.stubGlobal('AudioContext', FakeAudioContext);
  const client = new FakeMediaClient('me', 'Me');
  resetVoiceRuntime(client);
  room = client.createRoom();
  useSettingsStore.setState({ noiseSuppressionEnabled: false, voiceActivationMode: 'open-mic', inputGain: 100 });
  useAuthStore.getState().setAuth({ ...storedUserDefaults, id: 'me', displayName: 'Me' }, 'token', 'refresh');
  useServerStore.getState().setChannels('s1', [makeChannel({ id: 'c1', serverId: 's1', type: 'voice' })]);
  useVoiceStore.getState().resetAll();
  useVoiceStore.getState().setActiveChannel('c1');
  useVoiceStore.getState().setParticipants([makeParticipant({ userId: 'me' })]);
  useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: true });
  stopFollowing = followMicrophoneSettings();
});

afterEach(() => {
  stopFollowing();
  resetInputGainStages();
  vi.unstubAllGlobals();
});

describe('the input gain', () => {
  it('at 100 % sends the captured track itself, with no stage', async () => {
    await joinWithMicrophone();
    expect(sent()).toBe(raw());
    expect(contexts).toHaveLength(0);
  });

  it('otherwise sends the output of a gain stage fed with the capture, follows the setting live and closes with the release', async () => {
    useSettingsStore.getState().setInputGain(150);
    await joinWithMicrophone();
    const [context] = contexts;
    expect(sent()).toBe(context!.output.asMediaStreamTrack());
    expect(context!.fedWith!.getAudioTracks()).toEqual([raw()]);
    expect(context!.gainNode.gain.value).toBe(1.5);

    useSettingsStore.getState().setInputGain(40);
    expect(context!.gainNode.gain.value).toBe(0.4);
    useSettingsStore.getState().setInputGain(100);
    expect([context!.gainNode.gain.value, contexts.length]).toEqual([1, 1]);

    const capture = raw();
    await releaseMicrophone(room);
    expect([context!.output.readyState, context!.closed, capture.readyState]).toEqual(['ended', true, 'ended']);
    expect(hasInputGainStage()).toBe(false);
  });

  it('a first gain other than 100 % during a session rebuilds the sent track through a stage', async () => {
    await joinWithMicrophone();
    const publication = voiceRuntime.currentPublishedAudioTrack!;
    useSettingsStore.getState().setInputGain(180);
    await vi.waitFor(() => expect(contexts).toHaveLength(1));
    await vi.waitFor(() => expect(publication.mediaStreamTrack).toBe(contexts[0]!.output.asMediaStreamTrack()));
    expect(contexts[0]!.gainNode.gain.value).toBe(1.8);
    expect(room.localParticipant.published).toHaveLength(1);
  });
});
