import { CheckCheck, Inbox, X } from 'lucide-react';
import { formatNumber } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { ModalFrame } from '../../core/ui/ModalFrame';
import type { AppNotification } from '../../core/notifications/records';
import { NotificationEntry } from './NotificationEntry';
import type { UserLabel } from '../../core/records';

interface NotificationCenterProps {
  notifications: AppNotification[];
  unreadCount: number;
  onClose: () => void;
  onOpenNotification: (notification: AppNotification) => void;
  onMarkAllAsRead: () => void;
  resolveServerName: (notification: AppNotification) => UserLabel;
  resolveChannelName: (notification: AppNotification) => UserLabel;
}

/** The dialog listing every notification, newest first; it keeps no state of its own. */
export function NotificationCenter({
  notifications,
  unreadCount,
  onClose,
  onOpenNotification,
  onMarkAllAsRead,
  resolveServerName,
  resolveChannelName,
}: NotificationCenterProps) {
  const { t } = useI18n();

  const hasUnread = unreadCount > 0;
  return (
    <ModalFrame surface="notification-centre" backdropClassName="notification-center-backdrop" className="notification-center-panel" label={t('notifications.center.aria')} onClose={onClose}>
      <div className="notification-center-toolbar">
        <div className="notification-center-toolbar-copy">
          <div className="notification-center-title-row">
            <h2 className="notification-center-title">{t('notifications.center.title')}</h2>
            {hasUnread ? <span className="panel-chip">{t('notifications.center.unreadCount', { count: formatNumber(unreadCount) })}</span> : null}
          </div>
          <p className="notification-center-subtitle">
            {t(hasUnread ? 'notifications.center.subtitleUnread' : 'notifications.center.subtitleEmpty')}
          </p>
        </div>
        <div className="notification-center-toolbar-actions">
          <button
            type="button"
            className="notification-center-action"
            disabled={notifications.length === 0 || !hasUnread}
            onClick={onMarkAllAsRead}
          >
            <CheckCheck size={14} aria-hidden="true" />
            {t('notifications.center.markAllRead')}
          </button>
          <button
            type="button"
            className="notification-center-close-button"
            aria-label={t('notifications.center.closeAria')}
            title={t('common.close')}
            onClick={onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
      </div>
      {notifications.length > 0 ? (
        <div className="notification-center-list">
          {notifications.map((notification) => (
            <NotificationEntry
              key={notification.id}
              notification={notification}
              serverName={resolveServerName(notification)}
              channelName={resolveChannelName(notification)}
              onOpen={onOpenNotification}
            />
          ))}
        </div>
      ) : (
        <div className="notification-center-empty">
          <span className="notification-center-empty-icon">
            <Inbox aria-hidden="true" />
          </span>
          <strong>{t('notifications.center.emptyTitle')}</strong>
          <p>{t('notifications.center.emptyBody')}</p>
        </div>
      )}
    </ModalFrame>
  );
}
