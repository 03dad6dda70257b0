// Speaking detection from the level of a stream, frame by frame, with a fake
// Web Audio graph and frames the test runs itself.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useVoiceStore } from '../core/stores';
import { makeParticipant } from '../core/test/storeFactories';
import { resetVoiceRuntime, voiceRuntime } from './runtime';
import { startLocalSpeakingMonitor, startRemoteSpeakingMonitor, stopLocalSpeakingMonitor, stopRemoteSpeakingMonitor } from './speakingMonitor';

let level = 0;
let now = 0;
let frames: FrameRequestCallback[] = [];
let closed = 0;
/** The isSpeaking values written to the store, as "user:value". */
let writes: string[] = [];

class FakeAudioContext {
  createAnalyser() {
    return { fftSize: 0, smoothingTimeConstant: 0, getFloatTimeDomainData: (samples: Float32Array) => samples.fill(level), disconnect() {} };
  }
  createMediaStreamSource() {
    return { connect() {}, disconnect() {} };
  }
  resume() {
    return Promise.resolve();
  }
  close() {
    closed += 1;
    return Promise.resolve();
  }
}

/** Runs the frames due, at the given time and level. */
function frame(at: number, atLevel: number): void {
  now = at;
  level = atLevel;
  const due = frames;
  frames = [];
  for (const callback of due) callback(at);
}

const stream = {} as MediaStream;
const update = useVoiceStore.getState().updateParticipant;

beforeEach(() => {
  resetVoiceRuntime();
  frames = [];
  closed = 0;
  writes = [];
  vi.stubGlobal('AudioContext', FakeAudioContext);
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal('cancelAnimationFrame', () => (frames = []));
  vi.spyOn(performance, 'now').mockImplementation(() => now);
  useVoiceStore.getState().resetAll();
  useVoiceStore.getState().setParticipants([makeParticipant({ userId: 'me' }), makeParticipant({ userId: 'bob', isMuted: true })]);
  useVoiceStore.setState({
    updateParticipant: (userId, changes) => {
      writes.push(`${userId}:${String(changes.isSpeaking)}`);
      update(userId, changes);
    },
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('speaking monitors', () => {
  it('write the store only when the flag changes, holding speech for 180 ms', () => {
    startLocalSpeakingMonitor(stream, 'me');
    frame(1000, 0.001);
    frame(1016, 0.1);
    frame(1032, 0.1);
    frame(1100, 0);
    frame(1211, 0);
    frame(1227, 0);
    frame(1243, 0.05);
    expect(writes).toEqual(['me:false', 'me:true', 'me:false', 'me:true']);
    expect(useVoiceStore.getState().participants[0]!.isSpeaking).toBe(true);
  });

  it('a muted entry never shows as speaking, whatever the level', () => {
    startRemoteSpeakingMonitor(stream, 'bob');
    for (let at = 1000; at < 1200; at += 16) frame(at, 0.5);
    expect(writes).toEqual(['bob:false']);
  });

  it('stopping writes false, closes the context and runs no frame already scheduled', () => {
    startRemoteSpeakingMonitor(stream, 'me');
    frame(1000, 0.2);
    const scheduled = frames;
    stopRemoteSpeakingMonitor('me');
    for (const callback of scheduled) callback(1016);
    expect(writes).toEqual(['me:true', 'me:false']);
    expect([closed, voiceRuntime.remoteSpeakingMonitors.size]).toEqual([1, 0]);
  });

  it('a new local monitor stops the previous one', () => {
    startLocalSpeakingMonitor(stream, 'me');
    startLocalSpeakingMonitor(stream, 'me');
    expect(closed).toBe(1);
    stopLocalSpeakingMonitor();
    expect([closed, voiceRuntime.disposeSpeakingMonitor]).toEqual([2, null]);
  });
});
