// Building the service's state from a fixture set: the users, the servers with
// their roles, members and channels, then each subsystem's own records.
import type { FixtureServer, FixtureSet, FixtureUser } from './fixtures.js';
import { seedInvites } from './records/inviteState.js';
import { hashPassword } from './passwords.js';
import { seedServerAdmin } from './records/serverAdminState.js';
import { seedSocial } from './records/socialState.js';
import { emptyState, type MemberRecord, type ServerRecord, type State, type UserRecord } from './records/state.js';

// Fixture passwords are hashed once per process: resets are frequent in tests.
const fixtureHashes = new Map<string, string>();

function fixtureHash(password: string): string {
  let hash = fixtureHashes.get(password);
  if (!hash) {
    hash = hashPassword(password);
    fixtureHashes.set(password, hash);
  }
  return hash;
}

export function addFixtureUser(state: State, user: FixtureUser, createdAt: string): UserRecord {
  const record: UserRecord = {
    id: user.id,
    username: user.username.toLowerCase(),
    displayName: user.displayName,
    email: user.email,
    avatarUrl: null,
    status: 'offline',
    isPlatformAdmin: user.isPlatformAdmin ?? false,
    allowDirectMessagesFromNonFriends: true,
    isBot: user.isBot ?? false,
    passwordHash: fixtureHash(user.password),
    createdAt,
  };
  state.users.set(record.id, record);
  return record;
}

export function addFixtureServer(state: State, server: FixtureServer, createdAt: string): ServerRecord {
  const record: ServerRecord = {
    id: server.id,
    name: server.name,
    ownerId: server.ownerId,
    iconUrl: null,
    backgroundUrl: null,
    createdAt,
  };
  state.servers.set(record.id, record);
  for (const role of server.roles) {
    state.roles.set(role.id, {
      id: role.id,
      serverId: server.id,
      name: role.name,
      position: role.position,
      colorHex: role.colorHex,
      isSystemDefault: role.isSystemDefault ?? false,
      displaySeparately: role.displaySeparately ?? false,
      mentionable: role.mentionable ?? false,
      permissions: [...role.permissions],
    });
  }
  const defaultRole = server.roles.find((role) => role.isSystemDefault);
  const members = new Map<string, MemberRecord>();
  const memberIds = new Set(server.members.map((member) => member.userId));
  if (!memberIds.has(server.ownerId)) server.members.unshift({ userId: server.ownerId });
  for (const member of server.members) {
    const roleIds = [...(defaultRole ? [defaultRole.id] : []), ...(member.roleIds ?? [])];
    members.set(member.userId, {
      serverId: server.id,
      userId: member.userId,
      nickname: member.nickname ?? null,
      roleIds: [...new Set(roleIds)],
      isMuted: false,
      isTextMuted: false,
      timedOutUntil: null,
      mentionsEnabled: true,
      joinedAt: createdAt,
    });
  }
  state.members.set(server.id, members);
  const addChannel = (channel: FixtureServer['channels'][number], categoryId: string | null) => {
    state.channels.set(channel.id, {
      id: channel.id,
      serverId: server.id,
      name: channel.name,
      type: channel.type,
      topic: channel.topic ?? null,
      categoryId,
      position: channel.position,
    });
  };
  for (const channel of server.channels) addChannel(channel, null);
  for (const category of server.categories) {
    state.categories.set(category.id, { id: category.id, serverId: server.id, name: category.name, position: category.position });
    for (const channel of category.channels) addChannel(channel, category.id);
  }
  return record;
}

export function stateFromFixtures(fixtures: FixtureSet, createdAt: string): State {
  const state = emptyState();
  for (const user of fixtures.users) addFixtureUser(state, user, createdAt);
  for (const server of fixtures.servers) addFixtureServer(state, structuredClone(server), createdAt);
  state.legalDocuments = structuredClone(fixtures.legalDocuments);
  seedSocial(state, fixtures.social, createdAt);
  seedInvites(state, fixtures.invites, createdAt);
  seedServerAdmin(state, fixtures.bans, createdAt);
  return state;
}
