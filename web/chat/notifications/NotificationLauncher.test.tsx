import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppNotification } from '../../core/notifications/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useNotificationStore, useServerStore } from '../../core/stores';
import { makeNotification } from '../../core/test/storeFactories';
import { NotificationLauncher } from './NotificationLauncher';

const api = vi.hoisted(() => ({ markAsRead: vi.fn(async () => {}), markAllAsRead: vi.fn(async () => {}) }));
vi.mock('../../core/api', async (original) => ({ ...(await original<object>()), notificationApi: api }));

const unread = (id: string, overrides: Partial<AppNotification> = {}) =>
  // One time for all: equal times keep the order given.
  makeNotification({ id, isRead: false, title: null, actorDisplayName: 'Bob', createdAt: '2026-01-01T00:00:00.000Z', ...overrides });

function seed(notifications: AppNotification[], unreadCount = notifications.filter((entry) => !entry.isRead).length) {
  useNotificationStore.getState().applyCenterSnapshot({ notifications, channelTagCounts: { 'channel-1': unreadCount }, unreadCount });
}

const toggle = () => screen.getByRole('button', { name: /^(Open notifications|Bildirimleri aç)/ });
const dialog = () => screen.queryByRole('dialog', { name: 'Notifications' });

let onOpenNotification: ReturnType<typeof vi.fn<(notification: AppNotification) => Promise<void>>>;

beforeEach(() => {
  useSettingsStore.getState().setLocalePreference('en');
  useNotificationStore.getState().reset();
  useServerStore.getState().reset();
  api.markAsRead.mockClear();
  api.markAllAsRead.mockClear();
  onOpenNotification = vi.fn(async () => {});
});
afterEach(() => useSettingsStore.getState().setLocalePreference('system'));

describe('NotificationLauncher', () => {
  it.each([
    [0, null, 'lucide-bell', 'Open notifications'],
    [7, '7', 'lucide-bell-dot', 'Open notifications, 7 unread'],
    [150, '99+', 'lucide-bell-dot', 'Open notifications, 99+ unread'],
  ])('with %i unread shows the badge %s, and its name says it', (count, badge, icon, name) => {
    seed(Array.from({ length: Math.min(count, 3) }, (_, index) => unread(`n${index}`)), count);
    const { container } = render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    expect(container.querySelector('.notification-launcher-toggle-count')?.textContent ?? null).toBe(badge);
    expect(toggle().querySelector('svg')?.getAttribute('class')).toContain(icon);
    expect(toggle()).toHaveAccessibleName(name);
    expect(toggle()).toHaveAttribute('title', 'Open notifications');
  });

  it('shows the full count in the dialog and the unread subtitle', () => {
    seed([unread('n1'), unread('n2'), unread('n3')], 1500);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    expect(toggle()).toHaveAttribute('aria-expanded', 'true');
    expect(within(dialog()!).getByText('1,500 unread')).toBeInTheDocument();
    expect(within(dialog()!).getByText('New mentions and activity gather here.')).toBeInTheDocument();
  });

  it('opening an unread notification marks it read once, closes the dialog and hands it to the workspace', async () => {
    seed([unread('n1'), unread('n2', { isRead: true, title: 'Old one' })]);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    const entries = dialog()!.querySelectorAll('.notification-entry');
    expect([...entries].map((entry) => entry.classList.contains('is-unread'))).toEqual([true, false]);
    await act(async () => fireEvent.click(screen.getByText('Bob mentioned you')));
    expect(dialog()).toBeNull();
    expect(api.markAsRead).toHaveBeenCalledWith('n1');
    expect(onOpenNotification).toHaveBeenCalledWith(expect.objectContaining({ id: 'n1' }));
    expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 0, channelTagCounts: {} });

    fireEvent.click(toggle());
    await act(async () => fireEvent.click(screen.getByText('Old one')));
    expect(api.markAsRead).toHaveBeenCalledTimes(1);
    expect(onOpenNotification).toHaveBeenCalledTimes(2);
  });

  it('marks everything read; the button is disabled while nothing is unread', () => {
    seed([unread('n1'), unread('n2')]);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    const markAll = screen.getByRole('button', { name: 'Mark as read' });
    fireEvent.click(markAll);
    expect(api.markAllAsRead).toHaveBeenCalledTimes(1);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(markAll).toBeDisabled();
    expect(screen.queryByText(/unread$/)).toBeNull();
    expect(screen.getByText('There are no new notifications right now.')).toBeInTheDocument();
  });

  it('closes with Escape, the close button and the backdrop, not with a click inside', () => {
    seed([unread('n1')]);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    fireEvent.click(dialog()!);
    expect(dialog()).not.toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(dialog()).toBeNull();
    fireEvent.click(toggle());
    fireEvent.click(screen.getByRole('button', { name: 'Close notifications' }));
    expect(dialog()).toBeNull();
    fireEvent.click(toggle());
    fireEvent.click(document.querySelector('.notification-center-backdrop')!);
    expect(dialog()).toBeNull();
  });

  it('shows a notification that arrives while it is open, at the top', () => {
    seed([unread('n1')]);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    act(() => useNotificationStore.getState().upsertNotification(unread('n2', { title: 'Fresh', createdAt: '2026-01-01T00:05:00.000Z' })));
    expect(dialog()!.querySelector('.notification-entry-title')?.textContent).toBe('Fresh');
    expect(toggle().querySelector('.notification-launcher-toggle-count')?.textContent).toBe('2');
  });

  it('shows the empty state and names the place; service texts stay text', () => {
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    fireEvent.click(toggle());
    expect(screen.getByText('No notifications')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Mark as read' })).toBeDisabled();
    fireEvent.keyDown(window, { key: 'Escape' });

    seed([unread('n1', { title: '<img src=x onerror=alert(1)>', serverName: 'Lounge', channelName: 'general' }), unread('n2', { serverName: null, serverId: 'gone', channelName: null })]);
    fireEvent.click(toggle());
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeInTheDocument();
    expect(dialog()!.querySelector('img')).toBeNull();
    expect([...dialog()!.querySelectorAll('.notification-entry-context')].map((entry) => entry.textContent)).toEqual(['Lounge • #general', 'Unknown server']);
  });

  it('speaks Turkish, keeping its fixed texts', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    seed([unread('n1', { actorDisplayName: null })]);
    render(<NotificationLauncher onOpenNotification={onOpenNotification} />);
    expect(toggle()).toHaveAccessibleName('Bildirimleri aç, 1 okunmamış');
    expect(toggle()).toHaveAttribute('title', 'Bildirimleri aç');
    fireEvent.click(toggle());
    expect(screen.getByRole('dialog', { name: 'Bildirimler' })).toBeInTheDocument();
    expect(screen.getByText('Birisi seni etiketledi')).toBeInTheDocument();
    expect(screen.getByText('1 okunmamış')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Okundu say' })).toBeEnabled();
  });
});
