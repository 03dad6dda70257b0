// Stands in for the notification centre's launcher until that screen is built:
// the unread count, and a short list that opens a notification's place.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import type { AppNotification } from '../../core/notifications/records';
import { useNotificationStore } from '../../core/stores';

export interface NotificationLauncherProps {
  onOpenNotification: (notification: AppNotification) => Promise<void>;
}

export function NotificationLauncher({ onOpenNotification }: NotificationLauncherProps) {
  const { t } = useI18n();
  const notifications = useNotificationStore((state) => state.notifications);
  const unreadCount = useNotificationStore((state) => state.unreadCount);
  const [open, setOpen] = useState(false);

  const choose = (notification: AppNotification) => {
    setOpen(false);
    onOpenNotification(notification).catch((error: unknown) => console.warn('[app] opening a notification failed', error));
  };

  return (
    <section className="stand-in stand-in-launcher" aria-label={t('standIn.notifications.label')}>
      <button type="button" className="stand-in-rail-button" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        <span>{t('standIn.notifications.label')}</span>
        {unreadCount > 0 ? <span className="stand-in-badge">{unreadCount}</span> : null}
      </button>
      {open ? (
        <ul className="stand-in-popover">
          {notifications.length === 0 ? <li className="stand-in-muted">{t('standIn.notifications.empty')}</li> : null}
          {notifications.map((notification) => (
            <li key={notification.id}>
              <button type="button" className="stand-in-row" onClick={() => choose(notification)}>
                {notification.title ?? notification.preview ?? notification.body ?? notification.rawType}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
