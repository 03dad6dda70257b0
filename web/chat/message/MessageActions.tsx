// The hover bar of a message row.
import { Flag, Pin, PinOff, SmilePlus } from 'lucide-react';
import { useI18n } from '../../core/i18n';

interface MessageActionsProps {
  own: boolean;
  pinned: boolean;
  deleted: boolean;
  canManageMessages: boolean;
  canReact: boolean;
  canReadHistory: boolean;
  pinBusy: boolean;
  onReply: () => void;
  onPin: () => void;
  onReact: () => void;
  onReport: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

const iconProps = { size: 14, strokeWidth: 2.2, 'aria-hidden': true } as const;

export function MessageActions(props: MessageActionsProps) {
  const { t } = useI18n();
  const { own, pinned, deleted, canManageMessages, canReact, canReadHistory, pinBusy } = props;
  const button = (label: string, onClick: () => void, icon: React.ReactNode, disabled = false) => (
    <button type="button" className="message-action-button" aria-label={label} title={label} onClick={onClick} disabled={disabled}>
      {icon}
    </button>
  );
  return (
    <div className="message-actions" role="toolbar" aria-label={t('chat.actions.label')}>
      {button(t('chat.action.reply'), props.onReply, <span className="message-action-icon is-reply" aria-hidden="true" />)}
      {canManageMessages
        ? button(pinned ? t('chat.action.unpin') : t('chat.action.pin'), props.onPin, pinned ? <PinOff {...iconProps} /> : <Pin {...iconProps} />, pinBusy)
        : null}
      {canReact && !deleted ? button(t('chat.action.react'), props.onReact, <SmilePlus {...iconProps} />) : null}
      {!own && !deleted && canReadHistory ? button(t('chat.action.report'), props.onReport, <Flag {...iconProps} />) : null}
      {own && canReadHistory ? button(t('chat.action.edit'), props.onEdit, <span className="message-action-icon is-edit" aria-hidden="true" />) : null}
      {own && canReadHistory ? button(t('chat.action.delete'), props.onDelete, <span className="message-action-icon is-delete" aria-hidden="true" />) : null}
    </div>
  );
}
