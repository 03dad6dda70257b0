// The workspace's first requests, started as soon as someone is signed in
// (a stored session at start, or a sign-in) while the workspace's chunk is
// still on its way, instead of only once it has loaded and shown. Each answer
// is taken once, by the workspace's start; a session that ends drops them.
// Once the server list is in, the structure of its first server (the one the
// start opens, unless it resumes a voice room) is asked for too, and as soon
// as that server's channels are known, the newest page of its first text
// channel (the channel the start shows, the page its message list asks for).
// That page comes before the hub hears the channel: the chat part that takes it
// catches up on what was sent after it.
import { conversationApi, friendsApi, messageApi, notificationApi, serverApi } from '../api';
import { hasMemberPermission } from '../permissions';
import type { Channel, MessagePage, Server } from '../records';
import { registerSessionReset, useAuthStore } from '../session';
import { fetchServerBundle, type ServerBundle } from './loadServerBundle';
import { firstTextChannelId } from './serverStore';

const requests = {
  servers: () => serverApi.getAll(),
  notificationCenter: () => notificationApi.getCenter(),
  friendsOverview: () => friendsApi.getOverview(),
  conversations: () => conversationApi.getAll(),
};

export type FirstRequestName = keyof typeof requests;
type Answer<Name extends FirstRequestName> = Awaited<ReturnType<(typeof requests)[Name]>>;

let started: { [Name in FirstRequestName]?: Promise<Answer<Name>> } = {};
let firstServer: { serverId: string; bundle: Promise<ServerBundle> } | null = null;
let firstChannel: EarlyChannelPage | null = null;
// The server whose first channel's page is still wanted: none once the start opened another.
let historyWantedFor: string | null = null;
// Counts the ends of sessions: a list answered after its session ended asks for nothing.
let generation = 0;

/** Starts the first requests that are not on their way yet. */
export function startFirstRequests(): void {
  for (const name of Object.keys(requests) as FirstRequestName[]) {
    if (started[name]) continue;
    const request = requests[name]() as Promise<never>;
    // Whoever takes it handles a failure; until then it is no unhandled rejection.
    request.catch(() => undefined);
    started[name] = request;
    if (name === 'servers') requestFirstServer(request);
  }
}

function requestFirstServer(list: Promise<Answer<'servers'>>): void {
  const asked = generation;
  list.then(
    (servers) => {
      const first = servers[0];
      if (asked !== generation || !first) return;
      historyWantedFor = first.id;
      const bundle = fetchServerBundle(first.id, (channels) => {
        if (asked === generation && historyWantedFor === first.id) requestFirstHistory(first, channels);
      });
      bundle.catch(() => undefined);
      firstServer = { serverId: first.id, bundle };
    },
    () => undefined,
  );
}

/** The newest page of a channel, asked for before its message list opened. */
export interface EarlyChannelPage {
  serverId: string;
  channelId: string;
  page: Promise<MessagePage>;
}

function requestFirstHistory(server: Server, channels: Channel[]): void {
  const channelId = firstTextChannelId(channels);
  const channel = channels.find((entry) => entry.id === channelId);
  // The list asks only where the user may read the history.
  if (!channelId || !hasMemberPermission(server, channel, 'ReadMessageHistory', useAuthStore.getState().user?.id)) return;
  const page = messageApi.getMessages(channelId);
  page.catch(() => undefined);
  firstChannel = { serverId: server.id, channelId, page };
}

/**
 * The structure of the listed first server as asked for early, when it is this
 * server and still on hand; taken once, whichever server the start opens.
 */
export function takeFirstServerBundle(serverId: string): Promise<ServerBundle> | undefined {
  const early = firstServer;
  firstServer = null;
  // Another server opens first: the listed first server's channel is not shown either.
  if (historyWantedFor !== serverId) historyWantedFor = null;
  if (firstChannel?.serverId !== serverId) firstChannel = null;
  return early?.serverId === serverId ? early.bundle : undefined;
}

/**
 * Once the start has opened what it shows: the first channel's page stays
 * only when that is the channel shown. A start that resumed a voice room, or
 * opened nothing, drops it; taken much later it would show a page as it was
 * at the start, with edits and deletions since then missing.
 */
export function keepFirstChannelPageFor(shownChannelId: string | null): void {
  if (firstChannel !== null && firstChannel.channelId === shownChannelId) return;
  firstChannel = null;
  historyWantedFor = null;
}

/**
 * The first text channel's page as asked for early, when it is this channel's
 * and still on hand; taken once, by the first history load of any channel.
 */
export function takeFirstChannelPage(channelId: string): EarlyChannelPage | undefined {
  const early = firstChannel;
  firstChannel = null;
  historyWantedFor = null;
  return early?.channelId === channelId ? early : undefined;
}

/** The answer started early, once; a fresh request when none was started or it was taken already. */
export function takeFirstRequest<Name extends FirstRequestName>(name: Name): Promise<Answer<Name>> {
  const early = started[name] as Promise<Answer<Name>> | undefined;
  delete started[name];
  return early ?? (requests[name]() as Promise<Answer<Name>>);
}

export function forgetFirstRequests(): void {
  started = {};
  firstServer = null;
  firstChannel = null;
  historyWantedFor = null;
  generation += 1;
}

registerSessionReset('firstRequests', forgetFirstRequests);
