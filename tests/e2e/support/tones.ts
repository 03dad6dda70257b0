// Tones for the voice tests: a WAV file a fake microphone plays, a page script
// that keeps the remote tracks its peer connections receive, an analyser that
// finds the strongest frequency of the remote audio, and the setting that lets
// a tone through. The page functions run in the page (passed to evaluate, or
// as their source text).

/** A mono 16-bit WAV of a steady sine tone. */
export function toneWav(frequency: number, seconds: number): Buffer {
  const rate = 48000;
  const samples = rate * seconds;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * frequency * i) / rate) * 0.5 * 32767), i * 2);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

/** A mono 16-bit WAV of silence, for a fake microphone that must not speak. */
export function silentWav(seconds: number): Buffer {
  return toneWav(0, seconds);
}

/**
 * Turns the noise suppressor off in the stored settings, as the audio settings
 * tab would; the page applies it on its next load. RNNoise removes a steady
 * tone as noise, so a tone only comes through a raw microphone.
 */
export function sendMicrophoneRaw(): void {
  const stored = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{},"version":0}') as { state: Record<string, unknown> };
  stored.state.noiseSuppressionEnabled = false;
  localStorage.setItem('quorvel-settings', JSON.stringify(stored));
}

/** Keeps every remote track the page's peer connections receive, for the analyser. */
export function recordRemoteTracks(): void {
  const tracks: MediaStreamTrack[] = [];
  (window as unknown as { __remoteTracks: MediaStreamTrack[] }).__remoteTracks = tracks;
  const Native = window.RTCPeerConnection;
  class Recording extends Native {
    constructor(config?: RTCConfiguration) {
      super(config);
      this.addEventListener('track', (event) => tracks.push(event.track));
    }
  }
  window.RTCPeerConnection = Recording;
}

/** The strongest frequency of the page's live remote audio, and its level in dB; null without any. */
export function remoteTone(): Promise<{ frequency: number; level: number } | null> {
  const live = (window as unknown as { __remoteTracks: MediaStreamTrack[] }).__remoteTracks.filter(
    (track) => track.kind === 'audio' && track.readyState === 'live',
  );
  if (live.length === 0) return Promise.resolve(null);
  const context = new AudioContext();
  const analyser = context.createAnalyser();
  analyser.fftSize = 8192;
  // Chromium hands remote WebRTC audio to Web Audio only while a media element plays it too.
  const elements = live.map((track) => {
    const stream = new MediaStream([track]);
    const element = new Audio();
    element.muted = true;
    element.srcObject = stream;
    void element.play();
    context.createMediaStreamSource(stream).connect(analyser);
    return element;
  });
  return new Promise((resolve) => {
    setTimeout(() => {
      const bins = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(bins);
      let peak = 0;
      for (let i = 1; i < bins.length; i += 1) if (bins[i]! > bins[peak]!) peak = i;
      for (const element of elements) element.srcObject = null;
      void context.close();
      resolve({ frequency: (peak * context.sampleRate) / analyser.fftSize, level: bins[peak]! });
    }, 700);
  });
}

