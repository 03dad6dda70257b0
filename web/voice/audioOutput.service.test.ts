// @vitest-environment node
// The output level and the speaker of the audio settings, applied to a fake room.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../core/test/localService';
import { FakeAudio } from './testing/fakeAudio';
import { FakeMediaClient } from './testing/fakeLivekit';

const harness = await startClientHarness();
const { authApi, serverApi } = await import('../core/api');
const { useAuthStore } = await import('../core/session');
const { loadServerBundle, useServerStore, useVoiceStore } = await import('../core/stores');
const { useSettingsStore } = await import('../core/settings/settingsStore');
const voice = await import('./index');
const { resetVoiceRuntime } = await import('./runtime');
const { resetSessionState } = await import('./session');
const { Track } = await import('./media/livekit');

const { alice, bob } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby } = socialFixtureIds.channels;
let client: FakeMediaClient;

afterAll(() => harness.stop());

beforeEach(async () => {
  harness.reset();
  vi.stubGlobal('Audio', FakeAudio);
  client = new FakeMediaClient(alice, 'Alice');
  resetVoiceRuntime(client);
  resetSessionState();
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  useSettingsStore.setState({ localePreference: 'en', memberVolumesByServer: {}, localMutedUsersByServer: {}, outputVolume: 100, outputDeviceId: null });
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  useServerStore.getState().setServers(await serverApi.getAll());
  await loadServerBundle(lounge);
});

afterEach(() => voice.leaveActiveVoiceSession({ playSound: false }));

describe('the audio output settings in a room', () => {
  it('scales every remote volume by the output level, live', async () => {
    useSettingsStore.getState().setMemberVolume(lounge, bob, 150);
    useSettingsStore.getState().setOutputVolume(50);
    client.onRoomCreated = (room) => room.seedRemote(bob);
    await voice.joinVoiceChannel(lobby);
    const bobInRoom = client.room.remoteParticipants.get(bob)!;
    expect(bobInRoom.volumes.get(Track.Source.Microphone)).toBe(0.75);
    useSettingsStore.getState().setOutputVolume(100);
    expect([bobInRoom.volumes.get(Track.Source.Microphone), bobInRoom.volumes.get(Track.Source.ScreenShareAudio)]).toEqual([1.5, 1.5]);
  });

  it('plays the room through the chosen speaker, the default when none is chosen, and follows a change', async () => {
    await voice.joinVoiceChannel(lobby);
    const room = client.room;
    useSettingsStore.getState().setOutputDeviceId('headset');
    await Promise.resolve();
    expect(room.deviceSwitches).toEqual([
      { kind: 'audiooutput', deviceId: 'default' },
      { kind: 'audiooutput', deviceId: 'headset' },
    ]);
  });
});
