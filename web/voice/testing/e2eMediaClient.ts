// The media client of the e2e build: rooms that connect at once without a media
// server, and microphone tracks that capture nothing. The page exposes them as
// `window.__voiceProbe` so a browser test can see what the engine did with them.
// Only the e2e build contains this module (vite.config.ts); it replaces
// ../media/client.ts there.
import { useAuthStore } from '../../core/session';
import { useVoiceStore } from '../../core/stores';
import type { AudioCaptureOptions, MediaClient, MediaLocalAudioTrack } from '../media/livekit';
import { FakeMediaClient, type FakeRoom } from './fakeLivekit';

export interface VoiceProbe {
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
}

class PageMediaClient implements MediaClient {
  private readonly rooms: FakeRoom[] = [];

  createRoom(): FakeRoom {
    const user = useAuthStore.getState().user;
    const room = new FakeMediaClient(user?.id ?? 'unknown', user?.displayName ?? '').createRoom();
    this.rooms.push(room);
    return room;
  }

  readonly captureOptions: AudioCaptureOptions[] = [];

  /** A real but silent track from Web Audio: the page takes it like a microphone, no device needed. */
  async createLocalAudioTrack(options: AudioCaptureOptions): Promise<MediaLocalAudioTrack> {
    this.captureOptions.push(options);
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

  probe(): VoiceProbe {
    return {
      rooms: this.rooms,
      connectedRooms: () => this.rooms.map((room) => room.connected),
      lastRoom: () => this.rooms.at(-1) ?? null,
      voice: () => {
        const state = useVoiceStore.getState();
        return {
          activeScope: state.activeScope,
          activeChannelId: state.activeChannelId,
          roomIsLast: state.room !== null && (state.room as unknown) === this.rooms.at(-1),
          participants: state.participants.map((participant) => participant.displayName),
          connecting: state.connecting,
          microphone: this.microphoneOf(this.rooms.at(-1)),
        };
      },
    };
  }
}

const client = new PageMediaClient();
(window as unknown as { __voiceProbe: VoiceProbe }).__voiceProbe = client.probe();

export const defaultMediaClient: MediaClient = client;
