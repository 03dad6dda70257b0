import { Bell, BellDot } from 'lucide-react';
import { useCallback, useState } from 'react';
import { notificationApi } from '../../core/api';
import type { AppNotification } from '../../core/notifications/records';
import { useI18n } from '../../core/i18n';
import { useNotificationStore, useServerStore } from '../../core/stores';
import { NotificationCenter } from './NotificationCenter';
import { notificationChannelName, notificationServerName, unreadBadgeText } from './notificationText';
import './notifications.css';

interface NotificationLauncherProps {
  /** Navigates to what the notification is about (the workspace's). */
  onOpenNotification: (notification: AppNotification) => Promise<void>;
}

/** The bell of the workspace's bottom rail, with its unread badge and the notification centre. */
export function NotificationLauncher({ onOpenNotification }: NotificationLauncherProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const notifications = useNotificationStore((state) => state.notifications);
  const unreadCount = useNotificationStore((state) => state.unreadCount);
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);

  const close = useCallback(() => setOpen(false), []);

  const openNotification = async (notification: AppNotification) => {
    setOpen(false);
    if (!notification.isRead) {
      useNotificationStore.getState().markNotificationAsRead(notification.id);
      // The centre does not wait for the marker; the service's next counts put any failure right.
      void notificationApi.markAsRead(notification.id).catch(() => undefined);
    }
    await onOpenNotification(notification);
  };

  const markAllAsRead = () => {
    useNotificationStore.getState().markAllNotificationsAsRead();
    void notificationApi.markAllAsRead().catch(() => undefined);
  };

  const BellIcon = unreadCount > 0 ? BellDot : Bell;
  const openLabel = t('notifications.launcher.open');
  // The badge is part of what the button shows, so its name carries the count too.
  const name = unreadCount > 0 ? t('notifications.launcher.openUnread', { count: unreadBadgeText(unreadCount) }) : openLabel;
  return (
    <div className="workspace-bottom-slot notification-launcher-shell dock-shell">
      <button
        type="button"
        className={`notification-launcher-toggle notification-launcher-toggle-button${open ? ' is-open' : ''}`}
        aria-label={name}
        title={openLabel}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((value) => !value)}
      >
        <BellIcon size={20} aria-hidden="true" />
        {unreadCount > 0 ? <span className="notification-launcher-toggle-count">{unreadBadgeText(unreadCount)}</span> : null}
      </button>
      {open ? (
        <NotificationCenter
          notifications={notifications}
          unreadCount={unreadCount}
          onClose={close}
          onOpenNotification={(notification) => void openNotification(notification).catch(() => undefined)}
          onMarkAllAsRead={markAllAsRead}
          resolveServerName={(notification) => notificationServerName(notification, servers)}
          resolveChannelName={(notification) => notificationChannelName(notification, channels)}
        />
      ) : null}
    </div>
  );
}
