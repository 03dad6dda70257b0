// The workspace's first requests, started as soon as someone is signed in
// (a stored session at start, or a sign-in) while the workspace's chunk is
// still on its way, instead of only once it has loaded and shown. Each answer
// is taken once, by the workspace's start; a session that ends drops them.
import { conversationApi, friendsApi, notificationApi, serverApi } from '../api';
import { registerSessionReset } from '../session';

const requests = {
  servers: () => serverApi.getAll(),
  notificationCenter: () => notificationApi.getCenter(),
  friendsOverview: () => friendsApi.getOverview(),
  conversations: () => conversationApi.getAll(),
};

export type FirstRequestName = keyof typeof requests;
type Answer<Name extends FirstRequestName> = Awaited<ReturnType<(typeof requests)[Name]>>;

let started: { [Name in FirstRequestName]?: Promise<Answer<Name>> } = {};

/** Starts the first requests that are not on their way yet. */
export function startFirstRequests(): void {
  for (const name of Object.keys(requests) as FirstRequestName[]) {
    if (started[name]) continue;
    const request = requests[name]() as Promise<never>;
    // Whoever takes it handles a failure; until then it is no unhandled rejection.
    request.catch(() => undefined);
    started[name] = request;
  }
}

/** The answer started early, once; a fresh request when none was started or it was taken already. */
export function takeFirstRequest<Name extends FirstRequestName>(name: Name): Promise<Answer<Name>> {
  const early = started[name] as Promise<Answer<Name>> | undefined;
  delete started[name];
  return early ?? (requests[name]() as Promise<Answer<Name>>);
}

export function forgetFirstRequests(): void {
  started = {};
}

registerSessionReset('firstRequests', forgetFirstRequests);
