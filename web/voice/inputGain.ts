// The input gain of the audio settings on the sent microphone: a gain node
// between the chosen track (raw or noise-suppressed) and the publication. At
// 100 % no stage is built and the chosen track is sent as it is; a stage once
// built follows the setting live, and is torn down with its output track.
import { useSettingsStore } from '../core/settings/settingsStore';

interface GainStage {
  output: MediaStreamTrack;
  gain: GainNode;
}

/** Stages whose output is live, newest last. */
const stages: GainStage[] = [];

/** The setting as a factor, 0 to 2. */
function inputGainFactor(): number {
  const value = useSettingsStore.getState().inputGain;
  return Number.isFinite(value) ? Math.min(200, Math.max(0, value)) / 100 : 1;
}

const canBuild = () => typeof AudioContext !== 'undefined' && typeof MediaStream !== 'undefined';

export function hasInputGainStage(): boolean {
  return stages.length > 0;
}

/**
 * The track to send for `track`: itself at 100 %, else the output of a new gain
 * stage. Stopping that output closes the stage and stops `stopsWith` (a
 * suppressor's output made for this publication); a capture is left to its owner.
 */
export function withInputGain(track: MediaStreamTrack, stopsWith: MediaStreamTrack | null = null): MediaStreamTrack {
  const factor = inputGainFactor();
  if (factor === 1 || !canBuild()) return track;
  try {
    const context = new AudioContext();
    const source = context.createMediaStreamSource(new MediaStream([track]));
    const gain = context.createGain();
    gain.gain.value = factor;
    const destination = context.createMediaStreamDestination();
    source.connect(gain);
    gain.connect(destination);
    const [output] = destination.stream.getAudioTracks();
    if (!output) {
      void context.close();
      return track;
    }
    const stage: GainStage = { output, gain };
    stages.push(stage);
    void context.resume().catch(() => undefined);
    const stop = output.stop.bind(output);
    output.stop = () => {
      stop();
      if (stopsWith && stopsWith.readyState !== 'ended') stopsWith.stop();
      const index = stages.indexOf(stage);
      if (index >= 0) stages.splice(index, 1);
      void context.close().catch(() => undefined);
    };
    return output;
  } catch (error) {
    console.warn('[voice] input gain stage failed; the microphone is sent as it is', error);
    return track;
  }
}

/** Sets every live stage to the current setting; true when a stage is missing for a gain other than 100 %. */
export function applyInputGain(): boolean {
  const factor = inputGainFactor();
  for (const stage of stages) stage.gain.gain.value = factor;
  return stages.length === 0 && factor !== 1;
}

export function resetInputGainStages(): void {
  for (const stage of [...stages]) stage.output.stop();
}
