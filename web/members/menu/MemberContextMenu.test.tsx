import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Role } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { hostileColours } from '../../core/test/hostileColours';
import { makeMember, makeMessage, makeServer } from '../../core/test/storeFactories';
import { makeRole } from '../../social/test/fixtures';
import { me, resetStores } from '../../core/test/adminFixtures';
import { MemberContextMenu } from './MemberContextMenu';

const serverId = 's';
const ben = makeMember({ userId: 'ben', displayName: 'Ben', username: 'ben' });
const twelveRoles = Array.from({ length: 12 }, (_, index) => makeRole({ id: `r${index + 1}`, name: `Role ${String(index + 1).padStart(2, '0')}`, position: index + 1 }));

function mount(roles: Role[] = twelveRoles) {
  useServerStore.setState({
    servers: [makeServer({ id: serverId, name: 'Lounge', ownerId: me.id })],
    members: { [serverId]: [makeMember({ userId: me.id, displayName: 'Me' }), ben] },
    roles: { [serverId]: roles },
  });
  const onClose = vi.fn();
  render(
    <>
      <div data-testid="chat" />
      <MemberContextMenu message={makeMessage({ authorId: 'ben', authorDisplayName: 'Ben' })} channelServerId={serverId} menu={{ x: 100, y: 100 }} onClose={onClose} />
    </>,
  );
  return onClose;
}

const menu = () => screen.getByRole('menu', { name: 'Ben' });

beforeEach(() => resetStores());

describe('member menu of a message author', () => {
  it('holds only the items of its rules: no profile and no copying of the id', () => {
    mount();
    const labels = [...menu().querySelectorAll('.member-context-item')].filter((item) => !item.closest('.member-role-submenu')).map((item) => item.textContent);
    expect(labels).toEqual(['Manage roles›', 'Message', 'Block', 'Mute for me', 'Timeout', 'Mute on server', 'Ban', 'Remove from server']);
  });

  it.each([
    ['scrolling the role list of the submenu keeps it open', () => fireEvent.scroll(document.querySelector('.member-role-submenu-list')!), false],
    ['scrolling the submenu panel keeps it open', () => fireEvent.scroll(document.querySelector('.member-role-submenu')!), false],
    ['scrolling the chat behind it closes it', () => fireEvent.scroll(screen.getByTestId('chat')), true],
    ['scrolling the page closes it', () => fireEvent.scroll(window), true],
  ])('%s', (_name, act, closed) => {
    const onClose = mount();
    act();
    expect(onClose).toHaveBeenCalledTimes(closed ? 1 : 0);
  });

  it.each(hostileColours)('gives a role colour of %j to no style', (colorHex) => {
    mount([makeRole({ id: 'odd', name: 'Odd', position: 1, colorHex })]);
    const row = screen.getByRole('menuitemcheckbox', { name: /Odd/ });
    expect((row.querySelector('.role-swatch') as HTMLElement).style.background).toBe('rgb(92, 101, 120)');
    expect(row.querySelector('strong')?.getAttribute('style') ?? '').toBe('');
  });
});
