// @vitest-environment node
// Who is in the voice channels, fetched again after a hub reconnect, against the local service.
import { fixtureCredentials, fixtureIds, socialFixtureIds, socialOf } from '@quorvel/local-service';
import { afterAll, beforeEach, describe, expect, it } from 'vitest';
import { startClientHarness } from '../../core/test/localService';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const { authApi, serverApi } = await import('../../core/api');
const { bindServices } = await import('../../core/services');
const { useAuthStore } = await import('../../core/session');
const { loadServerBundle, useServerStore, useVoiceStore } = await import('../../core/stores');
const { refetchVoiceOccupancyAfterReconnect } = await import('./voiceAfterReconnect');

const { alice, bob, carol } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby } = socialFixtureIds.channels;
const names: Record<string, string> = { [alice]: 'Alice', [bob]: 'Bob', [carol]: 'Caz' };
let lostCallIn: string | null = null;
const unbind = bindServices({ readVoiceResume: () => (lostCallIn ? { scope: 'channel', roomId: lostCallIn, serverId: lounge } : null) });

afterAll(async () => {
  unbind();
  await harness.stop();
});

beforeEach(async () => {
  harness.reset();
  lostCallIn = null;
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  useServerStore.getState().setServers(await serverApi.getAll());
  await loadServerBundle(lounge);
});

const lobbyIds = () => (useVoiceStore.getState().channelParticipants[lobby] ?? []).map((entry) => entry.userId);

describe('voice occupancy after a reconnect', () => {
  it.each([
    // What the page held went stale while no event could arrive.
    ['follows the service, not what the page held', { held: [alice, carol], listed: [bob], lostCallIn: null, inCall: false }, [bob]],
    // Every page shows what it fetched: the service lists the user until the grace of the lost call ends, and then says so.
    ['keeps the own entry the service lists in the channel whose call the page lost', { held: [bob], listed: [bob, alice], lostCallIn: lobby, inCall: false }, [bob, alice]],
    ['shows the seeded occupant when the page held nobody', { held: [], listed: [bob], lostCallIn: lobby, inCall: false }, [bob]],
    ['keeps the own entry while the page is in the call', { held: [bob, alice], listed: [bob, alice], lostCallIn: lobby, inCall: true }, [bob, alice]],
    // The user may be in the call from another device.
    ['keeps the own entry when the page lost no call there', { held: [bob], listed: [bob, alice], lostCallIn: null, inCall: false }, [bob, alice]],
  ] as const)('%s', async (_name, { held, listed, lostCallIn: lost, inCall }, expected) => {
    useVoiceStore.getState().setChannelParticipantsSnapshot([lobby], {
      [lobby]: held.map((userId) => ({ userId, displayName: names[userId]!, avatarUrl: null, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null })),
    });
    socialOf(harness.service.core.state).voiceRooms.set(lobby, [...listed]);
    lostCallIn = lost;
    if (inCall) useVoiceStore.setState({ activeScope: 'channel', activeChannelId: lobby });
    await refetchVoiceOccupancyAfterReconnect([lounge]);
    expect(lobbyIds()).toEqual(expected);
  });
});
