// The engine keeps the client's enum values itself, so that it loads without
// the library: each must be the value the client uses.
import * as client from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { ConnectionQuality, ParticipantEvent, RoomEvent, Track } from './livekit';

describe("the client's values the engine keeps", () => {
  it.each([
    ['RoomEvent', RoomEvent, client.RoomEvent],
    ['ParticipantEvent', ParticipantEvent, client.ParticipantEvent],
    ['ConnectionQuality', ConnectionQuality, client.ConnectionQuality],
    ['Track.Source', Track.Source, client.Track.Source],
    ['Track.Kind', Track.Kind, client.Track.Kind],
  ] as const)('%s', (_name, kept, actual) => {
    for (const [key, value] of Object.entries(kept)) expect([key, value]).toEqual([key, (actual as Record<string, string>)[key]]);
  });
});
