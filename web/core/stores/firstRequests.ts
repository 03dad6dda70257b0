// The workspace's first requests, started as soon as someone is signed in
// (a stored session at start, or a sign-in) while the workspace's chunk is
// still on its way, instead of only once it has loaded and shown. Each answer
// is taken once, by the workspace's start; a session that ends drops them.
// Once the server list is in, the structure of its first server (the one the
// start opens, unless it resumes a voice room) is asked for too.
import { conversationApi, friendsApi, notificationApi, serverApi } from '../api';
import { registerSessionReset } from '../session';
import { fetchServerBundle, type ServerBundle } from './loadServerBundle';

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
      const bundle = fetchServerBundle(first.id);
      bundle.catch(() => undefined);
      firstServer = { serverId: first.id, bundle };
    },
    () => undefined,
  );
}

/**
 * The structure of the listed first server as asked for early, when it is this
 * server and still on hand; taken once, whichever server the start opens.
 */
export function takeFirstServerBundle(serverId: string): Promise<ServerBundle> | undefined {
  const early = firstServer;
  firstServer = null;
  return early?.serverId === serverId ? early.bundle : undefined;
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
  generation += 1;
}

registerSessionReset('firstRequests', forgetFirstRequests);
