// @vitest-environment node
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import { afterAll, beforeEach, describe, expect, it } from 'vitest';
import { startClientHarness } from '../test/localService';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const { authApi, serverApi } = await import('../api');
const { useAuthStore } = await import('../session');
const { loadServerBundle, useReadStateStore, useServerStore, useVoiceStore } = await import('./index');

const { service } = harness;
const { lounge, studyHall } = fixtureIds.servers;
const { bob } = fixtureIds.users;

afterAll(() => harness.stop());

beforeEach(async () => {
  harness.reset();
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useVoiceStore.getState().resetAll();
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  useServerStore.getState().setServers(await serverApi.getAll());
});

const snapshot = () => [useServerStore.getState(), useReadStateStore.getState(), useVoiceStore.getState()];

describe('loadServerBundle', () => {
  it('stores the whole structure and gives the channel list', async () => {
    const channels = await loadServerBundle(lounge);

    const servers = useServerStore.getState();
    expect(channels.map((channel) => channel.name).sort()).toEqual(['Lobby', 'archive', 'general', 'random', 'welcome']);
    expect(servers.channels[lounge]).toEqual(channels);
    expect(servers.categories[lounge]?.map((category) => category.name)).toEqual(['Chat', 'Voice']);
    expect(servers.members[lounge]).toHaveLength(3);
    expect(servers.memberDirectory[lounge]).toHaveLength(3);
    expect(servers.memberDirectoryState[lounge]).toEqual({ nextCursor: null, loading: false });
    expect(servers.roles[lounge]?.map((role) => role.name)).toEqual(['Moderator', '@everyone']);
    expect(servers.commands[lounge]?.map((command) => command.name)).toEqual(['roll']);

    const textIds = channels.filter((channel) => channel.type === 'text').map((channel) => channel.id);
    const voiceIds = channels.filter((channel) => channel.type === 'voice').map((channel) => channel.id);
    expect(Object.keys(useReadStateStore.getState().counts).sort()).toEqual([...textIds].sort());
    expect(Object.keys(useVoiceStore.getState().channelParticipants)).toEqual(voiceIds);
    expect(useVoiceStore.getState().channelParticipants[voiceIds[0]!]).toEqual([
      { userId: bob, displayName: 'Bob', avatarUrl: null, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null },
    ]);
  });

  it('refreshes a listed server in place and does not add one that is not listed', async () => {
    useServerStore.getState().setServers(useServerStore.getState().servers.filter((server) => server.id !== studyHall));
    await loadServerBundle(studyHall);
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual([lounge]);
    expect(useServerStore.getState().channels[studyHall]).toHaveLength(2);
  });

  it.each(['', '/channels/categories', '/channels', '/members', '/members/directory', '/read-states', '/roles', '/commands', '/voice-state'])(
    'fails as a whole and changes no store when GET /servers/{id}%s fails',
    async (suffix) => {
      // Something loaded before, so an unchanged store is not just an empty one.
      await loadServerBundle(studyHall);
      const before = snapshot();
      service.control.failNext({ method: 'GET', path: `/api/servers/${lounge}${suffix}`, status: 500 });

      await expect(loadServerBundle(lounge)).rejects.toMatchObject({ response: { status: 500 } });

      const after = snapshot();
      after.forEach((state, index) => expect(state).toBe(before[index]));
      expect(service.control.pendingFailures()).toEqual([]);
    },
  );
});
