import { describe, expect, it } from 'vitest';
import type { PermissionName, Role, ServerMember } from '../../core/records';
import { makeMember, makeServer } from '../../core/test/storeFactories';
import { hasAnyItem, memberMenuItems, type MemberMenuInput } from './memberMenuRules';
import { placeMeasuredMenu, placePanelMenu, submenuSideAt } from './menuPlacement';
import { parseTimeoutMinutes, timeoutRequestOf, toFutureIsoOrNull, toLocalDateTimeInput } from './timeoutChoice';

const role = (id: string, position: number): Role =>
  ({ id, serverId: 's', name: id, colorHex: null, position, permissions: [], isSystemDefault: false, displaySeparately: false, mentionable: false }) as Role;
const roles = [role('mod', 2), role('helper', 1)];
const viewer = makeMember({ userId: 'me', roleIds: ['mod'] });
const bob = makeMember({ userId: 'bob' });
const robot = makeMember({ userId: 'robot', isBot: true });
const owner = makeMember({ userId: 'owner', roleIds: [] });
const peer = makeMember({ userId: 'peer', roleIds: ['mod'] });
const all: PermissionName[] = ['ManageRoles', 'KickMembers', 'MuteMembers', 'TimeoutMembers', 'BanMembers', 'CreateInvites'];
const lounge = makeServer({ id: 's', ownerId: 'owner', currentUserPermissions: all });
const other = makeServer({ id: 'o', name: 'Other', ownerId: 'me', currentUserPermissions: [] });

function items(overrides: Partial<MemberMenuInput> & { target?: ServerMember | null; targetId?: string }) {
  const target = overrides.target === undefined ? bob : overrides.target;
  return memberMenuItems({
    viewerId: 'me',
    targetId: overrides.targetId ?? target?.userId ?? 'ghost',
    server: lounge,
    viewerRecord: viewer,
    roles,
    servers: [lounge, other],
    membersByServer: { s: [viewer, bob, robot, owner, peer], o: [viewer] },
    form: 'message',
    ...overrides,
    target,
  });
}

const shown = (menu: ReturnType<typeof items>) =>
  [
    menu.assignableRoles.length > 0 && 'roles',
    menu.inviteServers.length > 0 && 'invite',
    menu.canMessage && 'message',
    menu.canBlock && 'block',
    menu.canVolume && 'volume',
    menu.canTimeout && 'timeout',
    menu.canMute && 'mute',
    menu.canBan && 'ban',
    menu.canKick && 'kick',
  ].filter(Boolean);

describe('member menu rules', () => {
  it.each([
    ['a member below the viewer', {}, ['roles', 'invite', 'message', 'block', 'volume', 'timeout', 'mute', 'ban', 'kick']],
    ['an author who is no longer a member', { target: null, targetId: 'ghost' }, ['invite', 'message', 'block', 'volume']],
    ['the viewer\'s own message', { target: viewer }, ['roles']],
    ['the viewer\'s own message without ManageRoles', { target: viewer, server: { ...lounge, currentUserPermissions: [] } }, []],
    ['a bot author', { target: robot }, ['roles', 'invite', 'volume', 'timeout', 'mute', 'ban', 'kick']],
    ['a bot in the members panel gets no invite', { target: robot, form: 'panel' as const }, ['roles', 'volume', 'timeout', 'mute', 'ban', 'kick']],
    ['a channel outside a server', { server: null }, ['invite', 'message', 'block']],
    ['the owner, for an administrator', { target: owner, server: { ...lounge, currentUserPermissions: ['Administrator' as PermissionName, 'CreateInvites' as PermissionName] } }, ['invite', 'message', 'block', 'volume']],
    ['a member of equal rank', { target: peer }, ['invite', 'message', 'block', 'volume']],
  ])('%s', (_case, overrides, expected) => {
    expect(shown(items(overrides))).toEqual(expected);
  });

  it('the owner may moderate everyone but themself and assign every role', () => {
    const asOwner = { viewerId: 'owner', viewerRecord: owner };
    expect(shown(items({ ...asOwner, target: peer }))).toEqual(['roles', 'message', 'block', 'volume', 'timeout', 'mute', 'ban', 'kick']);
    expect(items({ ...asOwner, target: peer }).assignableRoles.map((r) => r.id)).toEqual(['mod', 'helper']);
    expect(hasAnyItem(items({ ...asOwner, target: owner, servers: [lounge] }))).toBe(true);
    expect(shown(items({ ...asOwner, target: owner, servers: [lounge] }))).toEqual(['roles']);
  });

  it('offers only roles below the viewer\'s own', () => {
    expect(items({}).assignableRoles.map((r) => r.id)).toEqual(['helper']);
  });
});

describe('placement', () => {
  const viewport = { width: 1280, height: 800 };
  it.each([
    ['room on the right', 800, 'is-right'],
    ['exactly at the limit', 1280 - 12 - 456, 'is-right'],
    ['within 468 px of the right edge', 1280 - 12 - 455, 'is-left'],
  ])('submenus: %s', (_case, x, side) => {
    expect(submenuSideAt(x, viewport.width)).toBe(side);
  });

  it.each([
    ['inside the window stays at the pointer', { x: 100, y: 100 }, { width: 196, height: 300 }, viewport, { left: 100, top: 100 }],
    ['near the bottom right moves in by 12 px', { x: 1270, y: 790 }, { width: 196, height: 300 }, viewport, { left: 1072, top: 488 }],
    ['taller than the window sticks to the top', { x: 100, y: 300 }, { width: 196, height: 900 }, viewport, { left: 100, top: 12 }],
  ])('the author menu: %s', (_case, pointer, size, view, expected) => {
    expect(placeMeasuredMenu(pointer, size, view)).toMatchObject(expected);
  });

  it.each([
    ['low in the window it keeps 532 px above the bottom', { x: 300, y: 780 }, viewport, { left: 300, top: 800 - 532 }],
    ['in a window under 544 px it starts 12 px from the top', { x: 300, y: 400 }, { width: 900, height: 540 }, { left: 300, top: 12 }],
    ['the side follows the clamped x', { x: 1279, y: 10 }, viewport, { left: 1072, top: 12, side: 'is-left' }],
  ])('the panel menu: %s', (_case, pointer, view, expected) => {
    expect(placePanelMenu(pointer, view)).toMatchObject(expected);
  });
});

describe('timeout choice', () => {
  const now = new Date(2026, 0, 2, 9, 5).getTime();

  it('proposes the local time an hour ahead in field format', () => {
    expect(toLocalDateTimeInput(60, now)).toBe('2026-01-02T10:05');
  });

  it.each([
    ['an empty text', '', null],
    ['an invalid text', 'soon', null],
    ['the present moment', '2026-01-02T09:05', null],
    ['a past time', '2025-12-31T23:00', null],
    ['a future time', '2026-01-02T11:00', new Date(2026, 0, 2, 11, 0).toISOString()],
  ])('custom end: %s', (_case, text, expected) => {
    expect(toFutureIsoOrNull(text, now)).toBe(expected);
  });

  it.each([
    ['60', 60],
    ['10080', 10080],
    ['0', null],
    ['x', null],
    ['15min', 15],
  ])('preset %s', (text, minutes) => {
    expect(parseTimeoutMinutes(text)).toBe(minutes);
  });

  it('builds the request body of a preset and of a custom end', () => {
    expect(timeoutRequestOf('360', '', now)).toEqual({ durationMinutes: 360, untilUtc: null });
    expect(timeoutRequestOf('custom', '2026-01-02T12:00', now)).toEqual({ durationMinutes: null, untilUtc: new Date(2026, 0, 2, 12, 0).toISOString() });
    expect(timeoutRequestOf('custom', '', now)).toBeNull();
  });
});
