import { serverApi } from '../api';
import { toVoiceParticipant, type Channel, type ServerVoiceState, type VoiceParticipant } from '../records';
import type { IdMap } from './collections';
import { useReadStateStore } from './readStateStore';
import { useServerStore } from './serverStore';
import { useVoiceStore } from './voiceStore';

/** Who is in each voice channel, from the server's voice state answer. */
export function toVoiceStateSnapshot(voiceState: ServerVoiceState): IdMap<VoiceParticipant[]> {
  const snapshot: IdMap<VoiceParticipant[]> = {};
  for (const entry of voiceState) snapshot[entry.channelId] = entry.participants.map(toVoiceParticipant);
  return snapshot;
}

/**
 * Fetches who is in each of a server's voice channels and shows exactly that,
 * the page's own entry included; `stillWanted` is asked once the answer is in.
 */
export async function refetchVoiceOccupancy(serverId: string, stillWanted: () => boolean = () => true): Promise<void> {
  const voiceState = await serverApi.getVoiceState(serverId);
  if (!stillWanted()) return;
  const voiceChannelIds = (useServerStore.getState().channels[serverId] ?? []).filter((channel) => channel.type === 'voice').map((channel) => channel.id);
  useVoiceStore.getState().setChannelParticipantsSnapshot(voiceChannelIds, toVoiceStateSnapshot(voiceState));
}

/** A server's whole structure, as its nine requests answer it. */
export interface ServerBundle {
  server: Awaited<ReturnType<typeof serverApi.getServer>>;
  categories: Awaited<ReturnType<typeof serverApi.getChannelCategories>>;
  channels: Channel[];
  members: Awaited<ReturnType<typeof serverApi.getMembers>>;
  directoryPage: Awaited<ReturnType<typeof serverApi.getMemberDirectoryPage>>;
  readStates: Awaited<ReturnType<typeof serverApi.getChannelReadStates>>;
  roles: Awaited<ReturnType<typeof serverApi.getRoles>>;
  commands: Awaited<ReturnType<typeof serverApi.getCommands>>;
  voiceState: ServerVoiceState;
}

/**
 * Asks for a server's whole structure at once; fails with the first request
 * that fails. `channelsKnown` is told the channel list as soon as it answers.
 */
export async function fetchServerBundle(serverId: string, channelsKnown?: (channels: Channel[]) => void): Promise<ServerBundle> {
  const [server, categories, channels, members, directoryPage, readStates, roles, commands, voiceState] = await Promise.all([
    serverApi.getServer(serverId),
    serverApi.getChannelCategories(serverId),
    serverApi.getChannels(serverId).then((list) => {
      channelsKnown?.(list);
      return list;
    }),
    serverApi.getMembers(serverId),
    serverApi.getMemberDirectoryPage(serverId),
    serverApi.getChannelReadStates(serverId),
    serverApi.getRoles(serverId),
    serverApi.getCommands(serverId),
    serverApi.getVoiceState(serverId),
  ]);
  return { server, categories, channels, members, directoryPage, readStates, roles, commands, voiceState };
}

/**
 * Loads a server's whole structure at once and stores it; gives its channel
 * list. When any request fails the call fails with that error and no store
 * changes, so screens never show half of one load beside half of another.
 * `requested` is the structure when it was asked for already (the start's).
 */
export async function loadServerBundle(serverId: string, requested: Promise<ServerBundle> = fetchServerBundle(serverId)): Promise<Channel[]> {
  const { server, categories, channels, members, directoryPage, readStates, roles, commands, voiceState } = await requested;

  const servers = useServerStore.getState();
  // A server that is not listed (left meanwhile, say) is not added back.
  servers.updateServer(server);
  servers.setCategories(serverId, categories);
  servers.setChannels(serverId, channels);
  servers.setMembers(serverId, members);
  servers.setMemberDirectoryPage(serverId, directoryPage);
  servers.setRoles(serverId, roles);
  servers.setCommands(serverId, commands);

  const textChannelIds = channels.filter((channel) => channel.type === 'text').map((channel) => channel.id);
  useReadStateStore.getState().setServerSnapshots(textChannelIds, readStates);

  const voiceChannelIds = channels.filter((channel) => channel.type === 'voice').map((channel) => channel.id);
  useVoiceStore.getState().setChannelParticipantsSnapshot(voiceChannelIds, toVoiceStateSnapshot(voiceState));

  return channels;
}
