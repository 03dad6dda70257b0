// The media client of the e2e build: rooms that connect at once without a media
// server, microphone tracks that capture nothing and screen shares of the page's
// own display capture (the browser's fake one in tests). The page exposes them as
// `window.__voiceProbe` so a browser test can see what the engine did with them.
// Only the e2e build contains this module (vite.config.ts); it replaces
// ../media/client.ts there.
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useVoiceStore } from '../../core/stores';
import { Track, type AudioCaptureOptions, type MediaClient, type MediaLocalAudioTrack, type ScreenShareCaptureOptions } from '../media/livekit';
import { FakeMediaClient, type FakeRoom, type ScreenCapture } from './fakeLivekit';
import { loadedNoiseGraph } from '../noiseSuppressor';
import { labelSource } from '../../core/format';

/** The page's own display capture, as the media client would ask it: the browser's fake capture in tests. */
async function captureDisplay(options: ScreenShareCaptureOptions | undefined): Promise<ScreenCapture> {
  const resolution = options?.resolution;
  const stream = await navigator.mediaDevices.getDisplayMedia({
    video: resolution ? { width: { ideal: resolution.width }, height: { ideal: resolution.height }, frameRate: { ideal: resolution.frameRate } } : true,
    audio: !!options?.audio,
  });
  const [video] = stream.getVideoTracks();
  if (!video) throw new Error('no video track from the display capture');
  return { video, audio: stream.getAudioTracks()[0] };
}

interface VoiceProbe {
  rooms: FakeRoom[];
  /** Rooms still connected, as "connected" flags in creation order. */
  connectedRooms(): boolean[];
  /** The room the engine made last. */
  lastRoom(): FakeRoom | null;
  /** What the voice store says about the session. */
  voice(): {
    activeScope: string | null;
    activeChannelId: string | null;
    roomIsLast: boolean;
    participants: string[];
    connecting: boolean;
    /** Microphone publications of the last room, and whether the last one is still live. */
    microphone: { published: number; live: boolean };
  };
  /** The own screen share of the last room: every enable/disable asked, and the captured picture now. */
  screenShare(): { calls: Array<{ enabled: boolean; width?: number; frameRate?: number }>; track: { readyState: string; width?: number } | null };
  /** How the captures so far were made. */
  captureSources(): string[];
  /** Switches noise suppression on or off as the settings tab would. */
  setNoiseSuppression(enabled: boolean): void;
  /**
   * Starts timing the suppressor's frames: every frame's arrival (ms since the
   * page started) and time in RNNoise; false until the suppressor was loaded.
   */
  timeNoiseFrames(): boolean;
  noiseFrames(): { arrivals: number[]; durations: number[]; ids: number[] };
  /** The suppressor's audio context state, or null without a graph. */
  noiseContextState(): string | null;
  /** The media track the microphone publication sends now. */
  sentTrack(): MediaStreamTrack | null;
  /** Whether that is the captured microphone itself (no suppressor in between). */
  sendsCapture(): boolean;
  /** Whether the last room's microphone is switched on, and what the store says. */
  microphoneState(): { enabled: boolean | null; muted: boolean; pushToTalkPressed: boolean };
}

class PageMediaClient implements MediaClient {
  private readonly rooms: FakeRoom[] = [];

  createRoom(): FakeRoom {
    const user = useAuthStore.getState().user;
    const room = new FakeMediaClient(user?.id ?? 'unknown', labelSource(user?.displayName)).createRoom();
    room.localParticipant.captureScreen = captureDisplay;
    this.rooms.push(room);
    return room;
  }

  readonly captureOptions: AudioCaptureOptions[] = [];
  /** How each capture was made: through the engine's microphone, or Web Audio where it refused. */
  readonly captureSources: ('microphone' | 'silence')[] = [];
  private lastCapture: MediaStreamTrack | null = null;

  /**
   * The microphone through getUserMedia, as the real client captures it, so the
   * engine's permission path is the real one; where the engine has no microphone
   * to give (a browser without fake devices), a silent track from Web Audio.
   */
  async createLocalAudioTrack(options: AudioCaptureOptions): Promise<MediaLocalAudioTrack> {
    this.captureOptions.push(options);
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ audio: options as MediaTrackConstraints });
      const [mediaStreamTrack] = stream.getAudioTracks();
      if (mediaStreamTrack) {
        this.captureSources.push('microphone');
        this.lastCapture = mediaStreamTrack;
        return { mediaStreamTrack, stop: () => mediaStreamTrack.stop(), replaceTrack: async () => undefined };
      }
    } catch (error) {
      console.info('[voice e2e] no microphone, capturing silence', error);
    }
    this.captureSources.push('silence');
    const context = new AudioContext();
    const [mediaStreamTrack] = context.createMediaStreamDestination().stream.getAudioTracks();
    if (!mediaStreamTrack) throw new Error('no audio track from Web Audio');
    return {
      mediaStreamTrack,
      stop: () => {
        mediaStreamTrack.stop();
        void context.close();
      },
      // The engine replaces tracks on the publication, never on the capture.
      replaceTrack: async () => undefined,
    };
  }

  private microphoneOf(room: FakeRoom | undefined) {
    const published = room?.localParticipant.published ?? [];
    return { published: published.length, live: published.at(-1)?.track.readyState === 'live' };
  }

  private screenShareOf(room: FakeRoom | undefined) {
    const calls = (room?.localParticipant.screenShareCalls ?? []).map((call) => ({
      enabled: call.enabled,
      width: call.options?.resolution?.width,
      frameRate: call.options?.resolution?.frameRate,
    }));
    const media = room?.localParticipant.getTrackPublication(Track.Source.ScreenShare)?.track?.mediaStreamTrack;
    return { calls, track: media ? { readyState: media.readyState, width: media.getSettings().width } : null };
  }

  probe(): VoiceProbe {
    const frames = { arrivals: [] as number[], durations: [] as number[], ids: [] as number[] };
    const sentTrack = () => this.rooms.at(-1)?.localParticipant.published.at(-1)?.published.mediaStreamTrack ?? null;
    return {
      screenShare: () => this.screenShareOf(this.rooms.at(-1)),
      rooms: this.rooms,
      connectedRooms: () => this.rooms.map((room) => room.connected),
      lastRoom: () => this.rooms.at(-1) ?? null,
      voice: () => {
        const state = useVoiceStore.getState();
        return {
          activeScope: state.activeScope,
          activeChannelId: state.activeChannelId,
          roomIsLast: state.room !== null && (state.room as unknown) === this.rooms.at(-1),
          participants: state.participants.map((participant) => labelSource(participant.displayName)),
          connecting: state.connecting,
          microphone: this.microphoneOf(this.rooms.at(-1)),
        };
      },
      captureSources: () => [...this.captureSources],
      setNoiseSuppression: (enabled) => useSettingsStore.getState().setNoiseSuppressionEnabled(enabled),
      timeNoiseFrames: () => {
        const graph = loadedNoiseGraph();
        if (!graph) return false;
        graph.setFrameTimer((ms, id) => {
          frames.arrivals.push(performance.now());
          frames.durations.push(ms);
          frames.ids.push(id);
        });
        return true;
      },
      noiseFrames: () => frames,
      noiseContextState: () => loadedNoiseGraph()?.currentNoiseContext()?.state ?? null,
      sentTrack,
      sendsCapture: () => this.lastCapture !== null && sentTrack() === this.lastCapture,
      microphoneState: () => {
        const state = useVoiceStore.getState();
        const room = this.rooms.at(-1);
        return { enabled: room ? room.localParticipant.microphoneEnabled : null, muted: state.isMuted, pushToTalkPressed: state.pushToTalkPressed };
      },
    };
  }
}

const client = new PageMediaClient();
(window as unknown as { __voiceProbe: VoiceProbe }).__voiceProbe = client.probe();

export const defaultMediaClient: MediaClient = client;
