// The one module that imports the media-server client's code. It is loaded with
// the first voice session (see client.ts), not with the workspace.
import { Room, createLocalAudioTrack } from 'livekit-client';
import { roomOptions, type MediaClient } from './livekit';

export const livekitClient: MediaClient = {
  createRoom: () => new Room(roomOptions),
  createLocalAudioTrack: (options) => createLocalAudioTrack(options),
};
