// People as the friends workspace shows them: friends and anyone else the user
// is about to write to, with the servers both belong to.
import { compareText, isolateText, labelText } from '../core/format';
import { translate } from '../core/i18n';
import type { Friend, Presence, Server, ServerMember, UserLabel } from '../core/records';
import { normalizePresence, type DirectContact } from '../core/stores';

export type { DirectContact };

/** Loaded member lists, by server id (the server store's `members`). */
type MemberListsByServer = Readonly<Record<string, readonly ServerMember[] | undefined>>;

/** Someone who may be shown as a contact; the direct conversation may be unknown. */
export interface DirectPerson {
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: string | null;
  status: unknown;
  directConversationId?: string | null;
}

const presenceSortOrder: Readonly<Record<Presence, number>> = { online: 0, idle: 1, dnd: 2, offline: 3 };

/**
 * The servers each user shares with the signed-in user, by user id, sorted by
 * name. Only servers of the list whose member list is loaded count.
 */
export function collectSharedServers(servers: readonly Server[], memberLists: MemberListsByServer): Map<string, Server[]> {
  const serversById = new Map(servers.map((server) => [server.id, server]));
  const shared = new Map<string, Server[]>();
  for (const [serverId, members] of Object.entries(memberLists)) {
    const server = serversById.get(serverId);
    if (!server || !members) continue;
    for (const member of members) {
      const list = shared.get(member.userId) ?? [];
      if (!list.includes(server)) list.push(server);
      shared.set(member.userId, list);
    }
  }
  for (const list of shared.values()) list.sort((a, b) => compareText(a.name, b.name));
  return shared;
}

/** "A", "A and B", or "A, B +N" for more; names in the given order. */
export function sharedServerLabel(servers: readonly Pick<Server, 'name'>[]): string {
  const [first, second] = servers;
  if (!first) return translate('social.sharedServers.none');
  if (!second) return labelText(first.name);
  if (servers.length === 2) return translate('social.sharedServers.two', { first: isolateText(first.name), second: isolateText(second.name) });
  return `${isolateText(first.name)}, ${isolateText(second.name)} +${servers.length - 2}`;
}

function contactOf(person: DirectPerson, shared: Map<string, Server[]>): Omit<DirectContact, 'friendsSince' | 'isFriend'> {
  const sharedServers = shared.get(person.userId) ?? [];
  return {
    userId: person.userId,
    username: person.username,
    displayName: person.displayName,
    avatarUrl: person.avatarUrl,
    status: normalizePresence(person.status),
    directConversationId: person.directConversationId ?? null,
    sharedServers,
    sharedServerLabel: sharedServerLabel(sharedServers),
  };
}

/** One contact per friend: online first, then idle, busy and offline, each by display name. */
export function buildFriendContacts(
  friends: readonly Friend[],
  servers: readonly Server[],
  memberLists: MemberListsByServer,
): DirectContact[] {
  const shared = collectSharedServers(servers, memberLists);
  const contacts = friends.map(
    (friend): DirectContact => ({ ...contactOf(friend, shared), friendsSince: friend.friendsSince, isFriend: true }),
  );
  return contacts.sort(
    (a, b) => presenceSortOrder[a.status] - presenceSortOrder[b.status] || compareText(a.displayName, b.displayName),
  );
}

/** The contact of someone who is not a friend. */
export function toDirectContact(person: DirectPerson, servers: readonly Server[], memberLists: MemberListsByServer): DirectContact {
  return { ...contactOf(person, collectSharedServers(servers, memberLists)), friendsSince: null, isFriend: false };
}
