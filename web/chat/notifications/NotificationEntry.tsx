import { AtSign, ChevronRight, Smile } from 'lucide-react';
import { formatRelativeTime } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import type { AppNotification } from '../../core/notifications/records';
import { notificationAvatarLetter, notificationHeadline, notificationKindLabel, notificationPreview } from './notificationText';
import type { UserLabel } from '../../core/records';

interface NotificationEntryProps {
  notification: AppNotification;
  serverName: UserLabel;
  channelName: UserLabel;
  compact?: boolean;
  onOpen: (notification: AppNotification) => void;
}

/** One notification: who, what, where and when; a click opens it. */
export function NotificationEntry({ notification, serverName, channelName, compact = false, onOpen }: NotificationEntryProps) {
  useI18n();
  const unread = !notification.isRead;
  const KindIcon = notification.type === 'reaction' ? Smile : AtSign;
  const classes = ['notification-entry', compact ? 'is-compact' : '', unread ? 'is-unread' : ''].filter(Boolean).join(' ');
  return (
    <button type="button" className={classes} onClick={() => onOpen(notification)}>
      <span className="notification-entry-avatar" aria-hidden="true">
        {notification.actorAvatarUrl ? <img src={notification.actorAvatarUrl} alt="" /> : notificationAvatarLetter(notification)}
      </span>
      <span className="notification-entry-copy">
        <span className="notification-entry-meta">
          <span className="notification-entry-kind">
            <KindIcon size={12} aria-hidden="true" />
            {notificationKindLabel(notification)}
          </span>
          <span className="notification-entry-time">{formatRelativeTime(notification.createdAt)}</span>
        </span>
        <strong className="notification-entry-title">{notificationHeadline(notification)}</strong>
        <bdi className="notification-entry-preview">{notificationPreview(notification)}</bdi>
        <span className="notification-entry-context">
          {channelName ? (
            <>
              <Label text={serverName} /> • #<Label text={channelName} />
            </>
          ) : (
            <Label text={serverName} />
          )}
        </span>
      </span>
      <span className="notification-entry-action" aria-hidden="true">
        {unread ? <span className="notification-entry-dot" /> : null}
        <ChevronRight size={16} />
      </span>
    </button>
  );
}
