// The media client of the "e2e-media" build: the real client, talking to a real
// media server, with its room shown to a browser test as `window.__voiceProbe`.
// Only that build contains this module (vite.config.ts).
import { useVoiceStore } from '../../core/stores';
import type { MediaClient } from '../media/livekit';
import { livekitClient } from '../media/livekitClient';

interface LiveVoiceProbe {
  voice(): {
    activeChannelId: string | null;
    connectionState: string | null;
    /** Identities the media server reports as speaking, loudest first. */
    activeSpeakers: string[];
    remoteIdentities: string[];
    isMuted: boolean;
    /** The store's connection quality of the own session. */
    connectionQuality: string;
  };
  toggleMute(): Promise<void>;
  /** Starts or stops a screen share straight on the room. */
  shareScreen(enabled: boolean): Promise<void>;
}

const probe: LiveVoiceProbe = {
  voice() {
    const state = useVoiceStore.getState();
    const room = state.room;
    return {
      activeChannelId: state.activeChannelId,
      connectionState: room?.state ?? null,
      activeSpeakers: room?.activeSpeakers.map((participant) => participant.identity) ?? [],
      remoteIdentities: room ? [...room.remoteParticipants.keys()] : [],
      isMuted: state.isMuted,
      connectionQuality: state.connectionQuality,
    };
  },
  // Loaded on use: the microphone module itself depends on this one.
  toggleMute: async () => (await import('../microphone')).toggleMute(),
  shareScreen: async (enabled) => {
    await useVoiceStore.getState().room?.localParticipant.setScreenShareEnabled(enabled, { audio: false });
  },
};

(window as unknown as { __voiceProbe: LiveVoiceProbe }).__voiceProbe = probe;

export const defaultMediaClient: MediaClient = livekitClient;
