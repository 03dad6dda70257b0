import { describe, expect, it } from 'vitest';
import { groupMembersForList } from '../../core/permissions';
import type { Role } from '../../core/records';
import { makeMember } from '../../core/test/storeFactories';
import { cutGroups, endAction, revealMore, settleVisibleCount } from './visibleCount';
import { labelSource } from '../../core/format';

const role = (id: string, position: number, displaySeparately: boolean): Role =>
  ({ id, serverId: 's', name: id, colorHex: null, position, permissions: [], isSystemDefault: false, displaySeparately, mentionable: false }) as Role;

describe('grouping fixture', () => {
  const roles = [role('Admins', 3, true), role('Crew', 2, true), role('Quiet', 1, false), { ...role('@everyone', 0, true), isSystemDefault: true }];
  const members = [
    makeMember({ userId: 'a', displayName: 'Zed', status: 'online', roleIds: ['Crew', 'Admins'] }),
    makeMember({ userId: 'b', displayName: 'Amy', status: 'idle', roleIds: ['Crew'] }),
    makeMember({ userId: 'c', displayName: 'Bea', status: 'offline', roleIds: ['Admins'] }),
    makeMember({ userId: 'd', displayName: 'Cy', status: 'dnd', roleIds: ['Quiet', '@everyone'] }),
    makeMember({ userId: 'e', displayName: 'Al', status: 'offline' }),
    makeMember({ userId: 'f', displayName: 'Item 10', status: 'online' }),
    makeMember({ userId: 'g', displayName: 'Item 9', status: 'online', nickname: null }),
  ];
  const groups = groupMembersForList(members, roles, { compare: (x, y) => labelSource(x).localeCompare(labelSource(y), 'en', { numeric: true, sensitivity: 'base' }), titles: { online: 'Online', offline: 'Offline' } });
  const shape = groups.map((group) => [group.key, group.members.map((member) => member.displayName)]);

  it('puts hoisted roles first by rank, then online, then offline ordered by top role', () => {
    expect(shape).toEqual([
      ['role:Admins', ['Zed']],
      ['role:Crew', ['Amy']],
      // Only non-hoisted roles: online; numeric order of names.
      ['online', ['Cy', 'Item 9', 'Item 10']],
      // An offline member with a hoisted role stays among the offline, ranked first.
      ['offline', ['Bea', 'Al']],
    ]);
  });
});

describe('visible count', () => {
  it.each([
    ['a new server starts at 120', { serverId: 'a', count: 300 }, 'b', 500, 120],
    ['a new server with fewer members shows them all', { serverId: 'a', count: 300 }, 'b', 40, 40],
    ['an empty start fills once members come', { serverId: 'a', count: 0 }, 'a', 250, 120],
    ['a shrinking list drops the count', { serverId: 'a', count: 200 }, 'a', 150, 150],
    ['a growing list keeps the count', { serverId: 'a', count: 120 }, 'a', 240, 120],
  ])('%s', (_case, current, serverId, memberCount, expected) => {
    expect(settleVisibleCount(current, serverId, memberCount).count).toBe(expected);
  });

  it('grows by 80 up to the member count', () => {
    expect(revealMore(120, 300)).toBe(200);
    expect(revealMore(280, 300)).toBe(300);
  });

  it('cuts the groups in order and keeps each group total', () => {
    const m = (id: string) => makeMember({ userId: id });
    const groups = [
      { key: 'role:x', title: 'X', members: [m('1'), m('2')] },
      { key: 'online', title: 'On', members: [m('3'), m('4'), m('5')] },
      { key: 'offline', title: 'Off', members: [m('6')] },
    ];
    expect(cutGroups(groups, 3).map((group) => [group.key, group.members.length, group.totalMembers])).toEqual([
      ['role:x', 2, 2],
      ['online', 1, 3],
    ]);
  });
});

describe('reaching the end', () => {
  const base = { visibleCount: 200, memberCount: 240, hasMore: true, loading: false, latched: false };
  it.each([
    ['reveals loaded members before fetching', base, 'reveal'],
    ['fetches once everything loaded shows', { ...base, visibleCount: 240 }, 'fetch'],
    ['never while a page loads', { ...base, visibleCount: 240, loading: true }, 'none'],
    ['nothing when the directory is complete', { ...base, visibleCount: 240, hasMore: false }, 'none'],
    ['a failed page latches the fetching', { ...base, visibleCount: 240, latched: true }, 'none'],
    ['the latch never holds back revealing', { ...base, latched: true }, 'reveal'],
  ] as const)('%s', (_case, state, action) => {
    expect(endAction(state)).toBe(action);
  });
});
