import { beforeEach, describe, expect, it } from 'vitest';
import type { Friend } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { makeMember, makeServer } from '../../core/test/storeFactories';
import { buildFriendContacts, collectSharedServers, sharedServerLabel, toDirectContact } from '../contacts';

function friend(userId: string, displayName: string, status: string, overrides: Partial<Friend> = {}): Friend {
  return {
    userId,
    username: userId,
    displayName,
    avatarUrl: null,
    status: status as Friend['status'],
    directConversationId: null,
    friendsSince: '2026-01-02T00:00:00.000Z',
    ...overrides,
  };
}

const alpha = makeServer({ id: 's-alpha', name: 'Alpha' });
const beta = makeServer({ id: 's-beta', name: 'beta' });
const gamma = makeServer({ id: 's-gamma', name: 'Gamma' });

beforeEach(() => useSettingsStore.setState({ localePreference: 'en' }));

describe('sharedServerLabel', () => {
  it.each([
    [[], 'No shared server'],
    [['Alpha'], 'Alpha'],
    [['Alpha', 'Beta'], 'Alpha and Beta'],
    [['A', 'B', 'C'], 'A, B +1'],
    [['A', 'B', 'C', 'D', 'E'], 'A, B +3'],
  ])('%j reads %s', (names, label) => {
    expect(sharedServerLabel(names.map((name) => ({ name })))).toBe(label);
  });

  it('reads as given in Turkish', () => {
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(sharedServerLabel([])).toBe('Ortak sunucu yok');
    expect(sharedServerLabel([{ name: 'Alpha' }, { name: 'Beta' }])).toBe('Alpha ve Beta');
  });
});

describe('collectSharedServers', () => {
  it('counts only listed servers with a loaded member list, once each, sorted by name', () => {
    const shared = collectSharedServers([gamma, alpha, beta], {
      [gamma.id]: [makeMember({ userId: 'u1' })],
      [alpha.id]: [makeMember({ userId: 'u1' }), makeMember({ userId: 'u1' }), makeMember({ userId: 'u2' })],
      [beta.id]: undefined,
      'a-server-no-longer-listed': [makeMember({ userId: 'u2' })],
    });
    expect(shared.get('u1')?.map((server) => server.name)).toEqual(['Alpha', 'Gamma']);
    expect(shared.get('u2')?.map((server) => server.name)).toEqual(['Alpha']);
    expect(shared.get('u3')).toBeUndefined();
  });
});

describe('buildFriendContacts', () => {
  it('orders by presence, then by display name with numeric collation; unknown presences read as offline', () => {
    const contacts = buildFriendContacts(
      [
        friend('u-off', 'Aaron', 'offline'),
        friend('u-odd', 'Abe', 'invisible'),
        friend('u-idle', 'Zed', 'idle'),
        friend('u-10', 'Ali 10', 'online'),
        friend('u-dnd', 'Bea', 'dnd'),
        friend('u-2', 'Ali 2', 'online'),
      ],
      [],
      {},
    );
    expect(contacts.map((contact) => contact.userId)).toEqual(['u-2', 'u-10', 'u-idle', 'u-dnd', 'u-off', 'u-odd']);
    expect(contacts.find((contact) => contact.userId === 'u-odd')?.status).toBe('offline');
  });

  it('carries the friend record and the shared servers', () => {
    const [contact] = buildFriendContacts(
      [friend('u1', 'Bob', 'online', { directConversationId: 'c1', avatarUrl: 'https://cdn.test/bob.png' })],
      [alpha, beta],
      { [alpha.id]: [makeMember({ userId: 'u1' })], [beta.id]: [makeMember({ userId: 'u1' })] },
    );
    expect(contact).toEqual({
      userId: 'u1',
      username: 'u1',
      displayName: 'Bob',
      avatarUrl: 'https://cdn.test/bob.png',
      status: 'online',
      directConversationId: 'c1',
      friendsSince: '2026-01-02T00:00:00.000Z',
      isFriend: true,
      sharedServers: [alpha, beta],
      sharedServerLabel: 'Alpha and beta',
    });
  });
});

describe('toDirectContact', () => {
  it('makes a contact who is no friend, with no conversation unless one is known', () => {
    const person = { userId: 'u9', username: 'nine', displayName: 'Nine', avatarUrl: null, status: 'busy' };
    expect(toDirectContact(person, [alpha], { [alpha.id]: [makeMember({ userId: 'u9' })] })).toMatchObject({
      status: 'offline',
      directConversationId: null,
      friendsSince: null,
      isFriend: false,
      sharedServerLabel: 'Alpha',
    });
    expect(toDirectContact({ ...person, directConversationId: 'c9' }, [], {}).directConversationId).toBe('c9');
  });
});
