// @vitest-environment node
// Voice sessions against the local service's voice routes and a fake media room.
import { fixtureCredentials, fixtureIds, socialFixtureIds, socialOf } from '@quorvel/local-service';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../core/test/localService';
import { FakeAudio } from './testing/fakeAudio';
import { FakeMediaClient, gate, type FakeRoom } from './testing/fakeLivekit';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const { authApi, serverApi } = await import('../core/api');
const { useAuthStore } = await import('../core/session');
const { loadServerBundle, useServerStore, useVoiceStore } = await import('../core/stores');
const { useToastStore } = await import('../core/stores/toastStore');
const { useSettingsStore } = await import('../core/settings/settingsStore');
const voice = await import('./index');
const { resetVoiceRuntime, voiceRuntime } = await import('./runtime');
const { resetSessionState } = await import('./session');
const { readPendingVoiceLeaves, resetLeaveQueueState } = await import('./leaveQueue');
const { preloadVoiceSound, resetVoiceSounds } = await import('./sounds');
const { Track } = await import('./media/livekit');

const { alice, bob, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const { lobby } = socialFixtureIds.channels;
const quietRoom = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e12';
const { aliceBob } = socialFixtureIds.conversations;
const joinSound = '/sounds/voice/join.wav';
const leaveSound = '/sounds/voice/out.wav';

let client: FakeMediaClient;

afterAll(() => harness.stop());

beforeEach(async () => {
  harness.reset();
  vi.stubGlobal('Audio', FakeAudio);
  FakeAudio.reset();
  resetVoiceSounds();
  preloadVoiceSound('join');
  preloadVoiceSound('leave');
  client = new FakeMediaClient(alice, 'Alice');
  resetVoiceRuntime(client);
  resetSessionState();
  resetLeaveQueueState();
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useSettingsStore.setState({ localePreference: 'en', memberVolumesByServer: {}, localMutedUsersByServer: {}, roomSoundEffectsVolume: 50 });
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  useServerStore.getState().setServers(await serverApi.getAll());
  await loadServerBundle(lounge);
  await loadServerBundle(studyHall);
});

afterEach(async () => {
  // Whatever a test left connected is left, so the next starts from idle.
  await voice.leaveActiveVoiceSession({ playSound: false });
});

/** The voice calls the service saw, in order, as "join lobby" and the like. */
function voiceCalls(): string[] {
  const names: Record<string, string> = { [lobby]: 'lobby', [quietRoom]: 'quiet', [aliceBob]: 'aliceBob' };
  return harness.service.control
    .requests()
    .filter((request) => request.path.includes('/voice/'))
    .map((request) => {
      const [, , , id, , action] = request.path.split('/');
      return `${action} ${names[id ?? ''] ?? id}${request.status === 204 || request.status === 200 ? '' : ` ${request.status}`}`;
    });
}

const listedIn = (roomId: string) => socialOf(harness.service.core.state).voiceRooms.get(roomId) ?? [];
const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => `${type}: ${message}`);
const sounds = () => FakeAudio.played.map(({ src }) => (src === joinSound ? 'join' : src === leaveSound ? 'leave' : src));
const storedResume = () => JSON.parse(sessionStorage.getItem('quorvel.voice.resume') ?? 'null');
const failNext = (method: string, route: string, status: number) => harness.service.control.failNext({ method, path: route, status });

describe('joining a voice channel', () => {
  it('follows the join script: room, store, resume entry, remote audio at its volume, one join sound', async () => {
    useSettingsStore.getState().setMemberVolume(lounge, bob, 150);
    client.onRoomCreated = (room) => room.seedRemote(bob, { name: 'Bob' });
    await voice.joinVoiceChannel(lobby);

    const room = client.room;
    expect(room.connectCalls).toEqual([{ url: expect.stringMatching(/^ws:\/\/127\.0\.0\.1:\d+\/rtc$/), token: expect.stringMatching(/^media\./) }]);
    expect(voiceCalls()).toEqual(['join lobby']);
    const state = useVoiceStore.getState();
    expect(state).toMatchObject({
      activeScope: 'channel',
      activeChannelId: lobby,
      connecting: false,
      canPublishMicrophone: true,
      canShareScreen: true,
      connectionQuality: 'good',
      isMuted: false,
    });
    expect(state.room).toBe(room);
    // The service's list first, then each one again as the room shows them, the user first.
    expect(state.participants.map(({ userId, displayName, isMuted }) => ({ userId, displayName, isMuted }))).toEqual([
      { userId: alice, displayName: 'Alice', isMuted: false },
      { userId: bob, displayName: 'Bob', isMuted: false },
    ]);
    expect(state.channelParticipants[lobby]?.map((entry) => entry.userId)).toEqual([alice, bob]);
    expect(storedResume()).toEqual({ scope: 'channel', roomId: lobby, serverId: lounge });

    // The microphone: captured with the fixed options, published once, switched on.
    expect(client.captureOptions).toEqual([
      { autoGainControl: false, sampleRate: 48000, channelCount: 1, echoCancellation: true, noiseSuppression: false, voiceIsolation: false },
    ]);
    expect(room.localParticipant.published.map(({ options }) => options)).toEqual([
      { dtx: true, name: 'microphone', source: Track.Source.Microphone, stopMicTrackOnMute: true },
    ]);
    expect(room.localParticipant.isMicrophoneEnabled).toBe(true);

    const remote = room.remoteParticipants.get(bob)!;
    expect(remote.microphoneElements()).toHaveLength(1);
    expect(remote.microphoneElements()[0]!.autoplay).toBe(true);
    expect(remote.volumes.get(Track.Source.Microphone)).toBe(1.5);
    expect(remote.volumes.get(Track.Source.ScreenShareAudio)).toBe(1.5);
    expect(sounds()).toEqual(['join']);
    expect(toasts()).toEqual([]);
  });

  it('does nothing for the room it is already in: no request, no sound, no toast', async () => {
    await voice.joinVoiceChannel(lobby);
    await voice.joinVoiceChannel(lobby);
    expect(voiceCalls()).toEqual(['join lobby']);
    expect(client.rooms).toHaveLength(1);
    expect(sounds()).toEqual(['join']);
  });

  it('switches rooms: the new join alone takes the user out of the old room, silently, and the old room is gone', async () => {
    await voice.joinVoiceChannel(lobby);
    const first = client.room;
    await voice.joinVoiceChannel(quietRoom);

    // No leave round trip before the join: the service's join leaves every other room first.
    expect(voiceCalls()).toEqual(['join lobby', 'join quiet']);
    expect(listedIn(lobby)).not.toContain(alice);
    expect(listedIn(quietRoom)).toContain(alice);
    expect(first.connected).toBe(false);
    // The new room sends the same capture: the device is not opened again for a switch.
    expect(client.captures).toHaveLength(1);
    expect(client.room.localParticipant.published.map((call) => call.track)).toEqual([client.captures[0]!.media]);
    expect(client.captures[0]!.media.readyState).toBe('live');
    expect(client.connectedRooms()).toEqual([client.room]);
    expect(sounds()).toEqual(['join', 'join']);
    expect(useVoiceStore.getState()).toMatchObject({ activeChannelId: quietRoom, activeScope: 'channel' });
    expect(storedResume()).toEqual({ scope: 'channel', roomId: quietRoom, serverId: studyHall });
    // No dropped-call toast for a room that was left on purpose.
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['a leave after the switch', async () => voice.leaveActiveVoiceSession()],
    [
      'a switch whose join fails',
      async () => {
        failNext('POST', '/api/conversations/{conversationId}/voice/join', 500);
        await voice.joinConversationVoice(aliceBob);
      },
    ],
  ])('stops the capture a switch carried over after %s', async (_name, next) => {
    await voice.joinVoiceChannel(lobby);
    await voice.joinVoiceChannel(quietRoom);
    await next();
    expect(client.captures.map((capture) => capture.media.readyState)).toEqual(['ended']);
  });

  it('joins a conversation call with the defaults of a call: no screen share, speaking allowed, no server', async () => {
    await voice.joinConversationVoice(aliceBob);
    expect(useVoiceStore.getState()).toMatchObject({
      activeScope: 'conversation',
      activeConversationId: aliceBob,
      canShareScreen: false,
      canPublishMicrophone: true,
    });
    expect(storedResume()).toEqual({ scope: 'conversation', roomId: aliceBob, serverId: null });
  });

  it('stays listen-only when the microphone cannot be captured twice, with the info toast', async () => {
    client.captureScripts = [new Error('NotReadableError'), new Error('NotReadableError')];
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await voice.joinVoiceChannel(lobby);
    expect(client.connectedRooms()).toHaveLength(1);
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(useVoiceStore.getState().participants.find((entry) => entry.userId === alice)).toMatchObject({ isMuted: true, isSpeaking: false });
    expect(toasts()).toEqual([
      'info: You joined the voice channel, but the microphone could not be enabled. On Windows, check desktop app microphone access in system privacy settings.',
    ]);
    expect(sounds()).toEqual(['join']);
  });

  it('joins without a microphone where the user may not speak', async () => {
    const role = harness.service.core.state.roles.get('9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d11')!;
    role.permissions = role.permissions.filter((permission) => permission !== 'Speak');
    await voice.joinVoiceChannel(quietRoom);
    expect(client.captureOptions).toEqual([]);
    expect(useVoiceStore.getState()).toMatchObject({ canPublishMicrophone: false, isMuted: true });
    expect(toasts()).toEqual(['info: You joined the voice channel. You do not have permission to speak in this channel.']);
  });
});

describe('a failed join', () => {
  it.each<[string, (room?: FakeRoom) => void, string[], boolean]>([
    ['the join request fails', () => failNext('POST', '/api/channels/{channelId}/voice/join', 500), ['join lobby 500', 'leave lobby'], false],
    [
      'the media connection is refused',
      () => (client.onRoomCreated = (room) => (room.connectScript = new Error('could not establish signal connection'))),
      ['join lobby', 'leave lobby'],
      false,
    ],
    [
      'the media connection is refused and the leave answers 503',
      () => {
        client.onRoomCreated = (room) => (room.connectScript = new Error('could not establish signal connection'));
        failNext('POST', '/api/channels/{channelId}/voice/leave', 503);
      },
      ['join lobby', 'leave lobby 503'],
      true,
    ],
  ])('rolls back when %s', async (_name, arrange, calls, queued) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    sessionStorage.setItem('quorvel.voice.resume', JSON.stringify({ scope: 'channel', roomId: lobby, serverId: lounge }));
    arrange();
    await voice.joinVoiceChannel(lobby);

    expect(voiceCalls()).toEqual(calls);
    expect(readPendingVoiceLeaves()).toEqual(queued ? [{ scope: 'channel', roomId: lobby, userId: alice }] : []);
    expect(storedResume()).toBeNull();
    // Only the join's own text, never the service's.
    expect(toasts()).toEqual(['error: The voice channel could not be joined.']);
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, activeChannelId: null, room: null, connecting: false, participants: [] });
    expect(voiceRuntime.currentRoom).toBeNull();
    expect(client.connectedRooms()).toEqual([]);
    expect(sounds()).toEqual([]);
  });

  it('shows the conversation text for a failed call join', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    failNext('POST', '/api/conversations/{conversationId}/voice/join', 403);
    await voice.joinConversationVoice(aliceBob);
    expect(toasts()).toEqual(['error: The voice chat could not be joined.']);
  });

  it('takes a room that ends while the microphone starts for a failed join, not a lost call', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const capturing = gate();
    client.captureScripts = [capturing];
    const joining = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.captureOptions).toHaveLength(1));
    client.room.drop();
    capturing.resolve();
    await joining;

    expect(voiceCalls()).toEqual(['join lobby', 'leave lobby']);
    expect(storedResume()).toBeNull();
    expect(toasts()).toEqual(['error: The voice channel could not be joined.']);
    expect(useVoiceStore.getState()).toMatchObject({ activeChannelId: null, connecting: false, participants: [] });
  });
});

describe('overlapping joins', () => {
  it('a double click on one channel makes one request and one room', async () => {
    await Promise.all([voice.joinVoiceChannel(lobby), voice.joinVoiceChannel(lobby)]);
    expect(voiceCalls()).toEqual(['join lobby']);
    expect(client.rooms).toHaveLength(1);
    expect(client.connectedRooms()).toHaveLength(1);
  });

  it('two channels chosen while the first still connects leave exactly one room connected and nothing of the first live', async () => {
    const connecting = gate();
    client.onRoomCreated = (room, index) => {
      if (index === 0) room.connectScript = connecting;
    };
    const first = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.rooms).toHaveLength(1));
    const second = voice.joinVoiceChannel(quietRoom);
    connecting.resolve();
    await Promise.all([first, second]);

    expect(client.connectedRooms()).toEqual([client.rooms[1]]);
    expect(client.rooms[0]!.localParticipant.published).toEqual([]);
    expect(useVoiceStore.getState()).toMatchObject({ activeChannelId: quietRoom, connecting: false });
    expect(voiceCalls()).toEqual(['join lobby', 'join quiet']);
    expect(listedIn(lobby)).not.toContain(alice);
  });

  it('a switch whose join gets no answer still leaves the old room on the service', async () => {
    await voice.joinVoiceChannel(lobby);
    failNext('POST', '/api/channels/{channelId}/voice/join', 500);
    await voice.joinVoiceChannel(quietRoom);
    expect(voiceCalls()).toEqual(['join lobby', 'join quiet 500', 'leave lobby', 'leave quiet']);
    expect(listedIn(lobby)).not.toContain(alice);
    expect(useVoiceStore.getState().activeChannelId).toBeNull();
  });

  it('a newer join during the microphone capture of the older stops the older capture', async () => {
    const capturing = gate();
    client.captureScripts = [capturing];
    const first = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.captureOptions).toHaveLength(1));
    const second = voice.joinVoiceChannel(quietRoom);
    await vi.waitFor(() => expect(client.rooms).toHaveLength(2));
    capturing.resolve();
    await Promise.all([first, second]);

    expect(client.connectedRooms()).toEqual([client.rooms[1]]);
    // The older capture finishes last.
    const [newerCapture, olderCapture] = client.captures;
    expect(olderCapture!.stopped).toBe(true);
    expect(olderCapture!.media.readyState).toBe('ended');
    expect(newerCapture!.media.readyState).toBe('live');
    expect(client.rooms[0]!.localParticipant.published).toEqual([]);
  });

  it('a sync during the join capture (a push-to-talk press) leaves one microphone published, the other stopped', async () => {
    const capturing = gate();
    client.captureScripts = [capturing];
    const joined = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.captureOptions).toHaveLength(1));
    await voice.handlePushToTalk(true);
    capturing.resolve();
    await joined;

    const [fromSync, fromJoin] = client.captures;
    expect(client.room.localParticipant.published.map(({ track }) => track)).toEqual([fromSync!.mediaStreamTrack]);
    expect([fromSync!.media.readyState, fromJoin!.stopped]).toEqual(['live', true]);
    expect(client.room.localParticipant.isMicrophoneEnabled).toBe(true);
  });

  it('a newer join while the older publishes its microphone stops the published track', async () => {
    const publishing = gate();
    client.onRoomCreated = (room, index) => {
      if (index === 0) room.localParticipant.publishGate = publishing;
    };
    const first = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.captures).toHaveLength(1));
    const second = voice.joinVoiceChannel(quietRoom);
    await vi.waitFor(() => expect(client.rooms).toHaveLength(2));
    publishing.resolve();
    await Promise.all([first, second]);

    expect(client.connectedRooms()).toEqual([client.rooms[1]]);
    expect(client.captures[0]!.media.readyState).toBe('ended');
    expect(client.rooms[0]!.localParticipant.published.every(({ published }) => published.stopped)).toBe(true);
  });

  it('a leave while the join request is on its way leaves nothing connected and tells the service', async () => {
    harness.service.control.failNext({ method: 'POST', path: '/api/channels/{channelId}/voice/join', delayMs: 150 });
    const joining = voice.joinVoiceChannel(lobby);
    await voice.leaveVoiceChannel();
    await joining;
    expect(client.rooms).toEqual([]);
    expect(voiceCalls()).toEqual(['join lobby', 'leave lobby']);
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, connecting: false });
  });
  it('a slow answer of a join left and chosen again does not take the user out of the room they are in', async () => {
    harness.service.control.failNext({ method: 'POST', path: '/api/channels/{channelId}/voice/join', delayMs: 200 });
    const slow = voice.joinVoiceChannel(lobby);
    await voice.leaveVoiceChannel();
    await voice.joinVoiceChannel(lobby);
    await slow;
    expect(voiceCalls().filter((call) => call.startsWith('leave'))).toEqual([]);
    expect(client.connectedRooms()).toHaveLength(1);
    const state = await serverApi.getVoiceState(lounge);
    expect(state.find((entry) => entry.channelId === lobby)?.participants.map((entry) => entry.userId)).toContain(alice);
  });
});

describe('leaving', () => {
  it('plays the leave sound, stops the microphone, disconnects, tells the service once and clears the resume entry', async () => {
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinVoiceChannel(lobby);
    const room = client.room;
    await voice.leaveVoiceChannel();
    expect(sounds()).toEqual(['join', 'leave']);
    expect(room.connected).toBe(false);
    expect(room.localParticipant.unpublished).toHaveLength(1);
    expect(client.captures[0]!.media.readyState).toBe('ended');
    expect(room.remoteParticipants.get(bob)!.microphoneElements()).toEqual([]);
    expect(voiceCalls()).toEqual(['join lobby', 'leave lobby']);
    expect(storedResume()).toBeNull();
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, room: null, participants: [] });
    expect(toasts()).toEqual([]);
  });

  it('queues a leave the service could not take and sends it with the next flush', async () => {
    await voice.joinVoiceChannel(lobby);
    failNext('POST', '/api/channels/{channelId}/voice/leave', 503);
    await voice.leaveVoiceChannel();
    expect(readPendingVoiceLeaves()).toEqual([{ scope: 'channel', roomId: lobby, userId: alice }]);
    await vi.waitFor(() => expect(readPendingVoiceLeaves()).toEqual([]), { timeout: 3000 });
    expect(voiceCalls()).toEqual(['join lobby', 'leave lobby 503', 'leave lobby']);
  });

  it('without a room and without an active scope posts nothing and still resets the store', async () => {
    useVoiceStore.getState().setConnecting(true);
    await voice.leaveVoiceChannel();
    expect(voiceCalls()).toEqual([]);
    expect(useVoiceStore.getState().connecting).toBe(false);
  });
});

describe('room events', () => {
  it('shows someone who was speaking already when the user joined as speaking', async () => {
    const connecting = gate();
    client.onRoomCreated = (room) => {
      room.connectScript = connecting;
      room.seedRemote(bob, { name: 'Bob' });
    };
    const joining = voice.joinVoiceChannel(lobby);
    await vi.waitFor(() => expect(client.rooms).toHaveLength(1));
    // The media server names the current speakers as the room connects.
    client.room.emitActiveSpeakers([bob]);
    connecting.resolve();
    await joining;
    const speaking = () => useVoiceStore.getState().participants.map(({ userId, isSpeaking }) => [userId, isSpeaking]);
    expect(speaking()).toEqual(expect.arrayContaining([[bob, true], [alice, false]]));
    client.room.emitActiveSpeakers([alice]);
    expect(speaking()).toEqual(expect.arrayContaining([[bob, false], [alice, true]]));
  });

  it('lists, hears and sounds people who come and go; old rooms change nothing', async () => {
    await voice.joinVoiceChannel(lobby);
    const room = client.room;
    const carolInRoom = room.connectRemote(carol, { name: 'Carol' });
    room.connectRemote(bob, { name: '' });
    expect(useVoiceStore.getState().participants.map((entry) => entry.displayName)).toEqual(['Alice', 'Carol', bob]);
    expect(carolInRoom.microphoneElements()).toHaveLength(1);
    expect(sounds()).toEqual(['join', 'join', 'join']);

    room.emitMicrophoneMuted(carol, true);
    room.emitActiveSpeakers([bob]);
    expect(useVoiceStore.getState().participants.map(({ userId, isMuted, isSpeaking }) => [userId, isMuted, isSpeaking])).toEqual([
      [alice, false, false],
      [carol, true, false],
      [bob, false, true],
    ]);

    room.disconnectRemote(carol);
    expect(carolInRoom.microphoneElements()).toEqual([]);
    expect(useVoiceStore.getState().participants.map((entry) => entry.userId)).toEqual([alice, bob]);
    expect(sounds()).toEqual(['join', 'join', 'join', 'leave']);

    room.emitConnectionQuality(4 as never, bob);
    expect(useVoiceStore.getState().connectionQuality).toBe('good');

    await voice.joinVoiceChannel(quietRoom);
    const before = useVoiceStore.getState().participants;
    room.connectRemote('someone');
    room.disconnectRemote(bob);
    expect(useVoiceStore.getState().participants).toBe(before);
  });

  it('a dropped call returns to idle with an info toast, keeps the resume entry and posts no leave', async () => {
    await voice.joinVoiceChannel(lobby);
    expect(useVoiceStore.getState().channelParticipants[lobby]?.map((entry) => entry.userId)).toContain(alice);
    const room = client.room;
    room.drop();
    // The page has no session there now; a restarted service would never send the event that takes the entry out.
    expect(useVoiceStore.getState().channelParticipants[lobby]?.map((entry) => entry.userId)).not.toContain(alice);
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, room: null, participants: [] });
    expect(voiceRuntime.currentRoom).toBeNull();
    expect(toasts()).toEqual(['info: The voice connection was lost. Join again to keep talking.']);
    expect(storedResume()).toEqual({ scope: 'channel', roomId: lobby, serverId: lounge });
    expect(client.captures[0]!.media.readyState).toBe('ended');
    expect(voiceCalls()).toEqual(['join lobby']);
    expect(sounds()).toEqual(['join']);
  });

  it('audio the engine holds back starts on the next key or pointer press', async () => {
    const presses = new EventTarget();
    vi.stubGlobal('window', Object.assign(presses, { localStorage, sessionStorage }));
    client.onRoomCreated = (room) => (room.canPlaybackAudio = false);
    await voice.joinVoiceChannel(lobby);
    const room = client.room;
    expect(room.startAudioCalls).toBe(0);
    presses.dispatchEvent(new Event('keydown'));
    expect(room.startAudioCalls).toBe(1);
    presses.dispatchEvent(new Event('pointerdown'));
    expect(room.startAudioCalls).toBe(1);
    room.emitAudioPlayback(false);
    presses.dispatchEvent(new Event('pointerdown'));
    expect(room.startAudioCalls).toBe(2);
  });
});

describe('volumes and local mutes', () => {
  it.each<[string, () => void, number]>([
    ['an unset volume', () => {}, 1],
    ['a volume of 150', () => useSettingsStore.getState().setMemberVolume(lounge, bob, 150), 1.5],
    ['a volume of 0', () => useSettingsStore.getState().setMemberVolume(lounge, bob, 0), 0],
    ['a local mute', () => useSettingsStore.getState().setMemberLocallyMuted(lounge, bob, true), 0],
    ['a volume of another server', () => useSettingsStore.getState().setMemberVolume(studyHall, bob, 40), 1],
  ])('%s sets the playback volume a channel member gets', async (_name, arrange, expected) => {
    arrange();
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinVoiceChannel(lobby);
    expect(client.room.remoteParticipants.get(bob)!.volumes.get(Track.Source.Microphone)).toBe(expected);
  });

  it('applies changes live: a mute silences at once, an unmute restores the stored volume', async () => {
    const settings = useSettingsStore.getState();
    settings.setMemberVolume(lounge, bob, 150);
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinVoiceChannel(lobby);
    const bobInRoom = client.room.remoteParticipants.get(bob)!;
    settings.setMemberLocallyMuted(lounge, bob, true);
    expect([bobInRoom.volumes.get(Track.Source.Microphone), bobInRoom.volumes.get(Track.Source.ScreenShareAudio)]).toEqual([0, 0]);
    settings.setMemberLocallyMuted(lounge, bob, false);
    expect(bobInRoom.volumes.get(Track.Source.Microphone)).toBe(1.5);
    settings.setMemberVolume(lounge, bob, 80);
    expect(bobInRoom.volumes.get(Track.Source.Microphone)).toBe(0.8);
  });

  it('plays everyone at 1.0 in a conversation call, whatever the servers say', async () => {
    useSettingsStore.getState().setMemberVolume(lounge, bob, 150);
    useSettingsStore.getState().setMemberLocallyMuted(lounge, bob, true);
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinConversationVoice(aliceBob);
    expect(client.room.remoteParticipants.get(bob)!.volumes.get(Track.Source.Microphone)).toBe(1);
  });
});

describe('deafen and server mute', () => {
  it('deafened: the microphone goes off, newcomers are listed but not heard, undeafen attaches everyone', async () => {
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinVoiceChannel(lobby);
    const room = client.room;
    await voice.toggleDeafen();
    expect(useVoiceStore.getState()).toMatchObject({ isDeafened: true, isMuted: true });
    expect(room.localParticipant.microphoneEnabledCalls.at(-1)).toBe(false);
    expect(room.remoteParticipants.get(bob)!.microphoneElements()).toEqual([]);

    const carolInRoom = room.connectRemote(carol);
    expect(useVoiceStore.getState().participants.map((entry) => entry.userId)).toContain(carol);
    expect(carolInRoom.microphoneElements()).toEqual([]);

    await voice.toggleDeafen();
    expect(useVoiceStore.getState()).toMatchObject({ isDeafened: false, isMuted: false });
    expect(room.localParticipant.microphoneEnabledCalls.at(-1)).toBe(true);
    expect(room.remoteParticipants.get(bob)!.microphoneElements()).toHaveLength(1);
    expect(carolInRoom.microphoneElements()).toHaveLength(1);
  });

  it('without a room deafen does nothing', async () => {
    await voice.toggleDeafen();
    expect(useVoiceStore.getState().isDeafened).toBe(false);
  });

  it('a server mute turns the microphone off with a toast; an unmute turns it on again without one', async () => {
    await voice.joinVoiceChannel(lobby);
    const local = client.room.localParticipant;
    useServerStore.getState().updateMemberMute(lounge, alice, true);
    await voice.syncServerVoiceMuteState(lounge, true);
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(local.microphoneEnabledCalls.at(-1)).toBe(false);
    expect(toasts()).toEqual(['info: You are server-muted in this server. You can keep listening.']);

    useServerStore.getState().updateMemberMute(lounge, alice, false);
    await voice.syncServerVoiceMuteState(lounge, false);
    expect(useVoiceStore.getState().isMuted).toBe(false);
    expect(local.microphoneEnabledCalls.at(-1)).toBe(true);
    expect(toasts()).toHaveLength(1);
  });

  it('an unmute while deafened keeps the microphone off', async () => {
    await voice.joinVoiceChannel(lobby);
    await voice.toggleDeafen();
    await voice.syncServerVoiceMuteState(lounge, false);
    expect(client.room.localParticipant.isMicrophoneEnabled).toBe(false);
  });

  it('a mute for another server, or in a conversation call, changes nothing', async () => {
    await voice.joinVoiceChannel(lobby);
    const calls = [...client.room.localParticipant.microphoneEnabledCalls];
    await voice.syncServerVoiceMuteState(studyHall, true);
    expect(useVoiceStore.getState().isMuted).toBe(false);
    expect(client.room.localParticipant.microphoneEnabledCalls).toEqual(calls);
    await voice.joinConversationVoice(aliceBob);
    await voice.syncServerVoiceMuteState(lounge, true);
    expect(toasts()).toEqual([]);
  });

  it('joins a channel of a server that has the user server-muted with the microphone off', async () => {
    useServerStore.getState().updateMemberMute(lounge, alice, true);
    await voice.joinVoiceChannel(lobby);
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(client.room.localParticipant.isMicrophoneEnabled).toBe(false);
  });
});

describe('conversation call lists', () => {
  it('refreshes a call list from the service, and empties it on failure', async () => {
    await harness.service.control.requests();
    const bobToken = (await authApi.login(fixtureCredentials.bob)).accessToken;
    await fetch(`${harness.service.origin}/api/conversations/${aliceBob}/voice/join`, { method: 'POST', headers: { Authorization: `Bearer ${bobToken}` } });
    await voice.refreshConversationVoiceParticipants(aliceBob);
    expect(useVoiceStore.getState().conversationParticipants[aliceBob]).toEqual([
      { userId: bob, displayName: 'Bob', avatarUrl: null, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null },
    ]);
    failNext('GET', '/api/conversations/{conversationId}/voice/participants', 500);
    await voice.refreshConversationVoiceParticipants(aliceBob);
    expect(useVoiceStore.getState().conversationParticipants[aliceBob]).toEqual([]);
  });

  it('a ping reaches the service and its failure reaches the caller', async () => {
    await voice.pingConversationVoice(aliceBob);
    failNext('POST', '/api/conversations/{conversationId}/voice/ping', 503);
    await expect(voice.pingConversationVoice(aliceBob)).rejects.toThrow();
    expect(voiceCalls()).toEqual(['ping aliceBob', 'ping aliceBob 503']);
  });
});
