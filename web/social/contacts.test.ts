// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Friend, Presence } from '../core/records';
import { makeMember, makeServer } from '../core/test/storeFactories';
import { buildFriendContacts, sharedServerLabel, toDirectContact } from './contacts';

const friend = (userId: string, displayName: string, status: Presence | string): Friend => ({
  userId,
  username: userId,
  displayName,
  avatarUrl: null,
  status: status as Presence,
  directConversationId: `dm-${userId}`,
  friendsSince: '2026-01-01T00:00:00.000Z',
});

const servers = ['Zeta Club', 'alpha', 'Beta', 'Gamma'].map((name, index) => makeServer({ id: `s${index}`, name }));

describe('friend contacts', () => {
  it('orders by presence, then by name, with an unknown presence read as offline', () => {
    const contacts = buildFriendContacts(
      [friend('a', 'Zed', 'online'), friend('b', 'Amy', 'offline'), friend('c', 'Bea', 'busy'), friend('d', 'Cat', 'dnd'), friend('e', 'Abe', 'online'), friend('f', 'Dan', 'idle')],
      [],
      {},
    );
    expect(contacts.map((contact) => [contact.displayName, contact.status])).toEqual([
      ['Abe', 'online'],
      ['Zed', 'online'],
      ['Dan', 'idle'],
      ['Cat', 'dnd'],
      ['Amy', 'offline'],
      ['Bea', 'offline'],
    ]);
    expect(contacts[0]).toMatchObject({ isFriend: true, directConversationId: 'dm-e', friendsSince: '2026-01-01T00:00:00.000Z' });
  });

  it('lists the loaded servers that hold the friend, by name', () => {
    const members = { s0: [makeMember({ userId: 'a' })], s1: [makeMember({ userId: 'a' })], s2: [makeMember({ userId: 'b' })] };
    const [contact] = buildFriendContacts([friend('a', 'A', 'online')], servers, members);
    expect(contact!.sharedServers.map((server) => server.name)).toEqual(['alpha', 'Zeta Club']);
    expect(contact!.sharedServerLabel).toBe('alpha and Zeta Club');
  });

  it.each([
    [0, 'No shared server'],
    [1, 'Zeta Club'],
    [2, 'Zeta Club and alpha'],
    [3, 'Zeta Club, alpha +1'],
    [4, 'Zeta Club, alpha +2'],
  ])('labels %i shared servers as "%s"', (count, label) => {
    expect(sharedServerLabel(servers.slice(0, count))).toBe(label);
  });

  it('makes a contact of someone who is no friend', () => {
    const contact = toDirectContact({ userId: 'x', username: 'x', displayName: 'X', avatarUrl: null, status: 'weird' }, [servers[2]!], { s2: [makeMember({ userId: 'x' })] });
    expect(contact).toMatchObject({ isFriend: false, friendsSince: null, directConversationId: null, status: 'offline', sharedServerLabel: 'Beta' });
  });
});
