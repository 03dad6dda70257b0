// The people of the friends workspace as one shape: friends and the others the
// user talks to, each with the servers both belong to.
import { compareText } from '../core/format';
import type { Friend, Presence, Server, ServerMember } from '../core/records';
import { normalizePresence, type DirectContact, type IdMap } from '../core/stores';

export type { DirectContact } from '../core/stores';

/** Someone to talk to, as the panels hand them over. */
export interface DirectPerson {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: Presence | string;
  directConversationId?: string | null;
}

// The label is the same Turkish text in both interface languages.
const noSharedServerLabel = 'Ortak sunucu yok';

const presenceOrder: Record<Presence, number> = { online: 0, idle: 1, dnd: 2, offline: 3 };

/** The loaded servers whose member list holds the user, by name. */
function sharedServersOf(userId: string, servers: readonly Server[], members: IdMap<ServerMember[]>): Server[] {
  return servers
    .filter((server) => members[server.id]?.some((member) => member.userId === userId) ?? false)
    .sort((a, b) => compareText(a.name, b.name));
}

export function sharedServerLabel(shared: readonly Server[]): string {
  const [first, second] = shared;
  if (!first) return noSharedServerLabel;
  if (!second) return first.name;
  if (shared.length === 2) return `${first.name} ve ${second.name}`;
  return `${first.name}, ${second.name} +${shared.length - 2}`;
}

function withSharedServers(
  contact: Omit<DirectContact, 'sharedServers' | 'sharedServerLabel'>,
  servers: readonly Server[],
  members: IdMap<ServerMember[]>,
): DirectContact {
  const shared = sharedServersOf(contact.userId, servers, members);
  return { ...contact, sharedServers: shared, sharedServerLabel: sharedServerLabel(shared) };
}

/** One contact per friend, online ones first, then by name. */
export function buildFriendContacts(
  friends: readonly Friend[],
  servers: readonly Server[],
  members: IdMap<ServerMember[]>,
): DirectContact[] {
  const contacts = friends.map((friend) =>
    withSharedServers(
      {
        userId: friend.userId,
        username: friend.username,
        displayName: friend.displayName,
        avatarUrl: friend.avatarUrl,
        status: normalizePresence(friend.status),
        directConversationId: friend.directConversationId,
        friendsSince: friend.friendsSince,
        isFriend: true,
      },
      servers,
      members,
    ),
  );
  return contacts.sort(
    (a, b) => presenceOrder[a.status] - presenceOrder[b.status] || compareText(a.displayName, b.displayName),
  );
}

/** A contact for someone who is not a friend. */
export function toDirectContact(
  person: DirectPerson,
  servers: readonly Server[],
  members: IdMap<ServerMember[]>,
): DirectContact {
  return withSharedServers(
    {
      userId: person.userId,
      username: person.username,
      displayName: person.displayName,
      avatarUrl: person.avatarUrl,
      status: normalizePresence(person.status),
      directConversationId: person.directConversationId ?? null,
      friendsSince: null,
      isFriend: false,
    },
    servers,
    members,
  );
}
