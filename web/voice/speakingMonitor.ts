// Speaking detection from the audio level of a stream. The store is written
// only when the flag changes, not on every animation frame.
import { useVoiceStore } from '../core/stores';
import { voiceRuntime } from './runtime';

const speechRmsThreshold = 0.018;
const speechHoldMs = 180;

function isMutedInStore(userId: string): boolean {
  return useVoiceStore.getState().participants.find((entry) => entry.userId === userId)?.isMuted ?? false;
}

/** Starts a level monitor for the user and gives the function that stops it; null without Web Audio. */
function startMonitor(stream: MediaStream, userId: string): (() => void) | null {
  if (typeof AudioContext === 'undefined' || typeof requestAnimationFrame === 'undefined') return null;
  let context: AudioContext;
  let source: MediaStreamAudioSourceNode;
  let analyser: AnalyserNode;
  try {
    context = new AudioContext();
    analyser = context.createAnalyser();
    analyser.fftSize = 512;
    analyser.smoothingTimeConstant = 0.72;
    source = context.createMediaStreamSource(stream);
    source.connect(analyser);
    void context.resume().catch(() => undefined);
  } catch {
    return null;
  }
  const samples = new Float32Array(analyser.fftSize);
  let lastSpeechAt = 0;
  let written: boolean | null = null;
  let stopped = false;
  let frame = 0;
  const write = (speaking: boolean) => {
    if (written === speaking) return;
    written = speaking;
    useVoiceStore.getState().updateParticipant(userId, { isSpeaking: speaking });
  };
  const tick = () => {
    if (stopped) return;
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const sample of samples) sum += sample * sample;
    const now = performance.now();
    if (Math.sqrt(sum / samples.length) > speechRmsThreshold) lastSpeechAt = now;
    write(!isMutedInStore(userId) && lastSpeechAt > 0 && now - lastSpeechAt < speechHoldMs);
    frame = requestAnimationFrame(tick);
  };
  frame = requestAnimationFrame(tick);
  return () => {
    stopped = true;
    cancelAnimationFrame(frame);
    useVoiceStore.getState().updateParticipant(userId, { isSpeaking: false });
    try {
      source.disconnect();
      analyser.disconnect();
      void context.close().catch(() => undefined);
    } catch {
      // already torn down
    }
  };
}

export function startLocalSpeakingMonitor(stream: MediaStream, userId: string): void {
  stopLocalSpeakingMonitor();
  voiceRuntime.disposeSpeakingMonitor = startMonitor(stream, userId);
}

export function stopLocalSpeakingMonitor(): void {
  const stop = voiceRuntime.disposeSpeakingMonitor;
  voiceRuntime.disposeSpeakingMonitor = null;
  stop?.();
}

export function startRemoteSpeakingMonitor(stream: MediaStream, userId: string): void {
  stopRemoteSpeakingMonitor(userId);
  const stop = startMonitor(stream, userId);
  if (stop) voiceRuntime.remoteSpeakingMonitors.set(userId, stop);
}

export function stopRemoteSpeakingMonitor(userId: string): void {
  const stop = voiceRuntime.remoteSpeakingMonitors.get(userId);
  voiceRuntime.remoteSpeakingMonitors.delete(userId);
  stop?.();
}

export function stopAllRemoteSpeakingMonitors(): void {
  for (const userId of [...voiceRuntime.remoteSpeakingMonitors.keys()]) stopRemoteSpeakingMonitor(userId);
}
