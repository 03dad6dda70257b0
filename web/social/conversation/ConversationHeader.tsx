// The panel's header: who the conversation is with, its type and activity, and
// the call, join or leave, add-people and rename actions.
import type { ReactNode } from 'react';
import { formatDateTime } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { ConversationSummary } from '../../core/records';
import { messageTimeFormat } from './ConversationMessageRow';

interface ConversationHeaderProps {
  summary: ConversationSummary | null;
  conversationId: string | null;
  avatar: ReactNode;
  title: string;
  subtitle: string;
  participantCount: number;
  inThisCall: boolean;
  connecting: boolean;
  canAddPeople: boolean;
  canRename: boolean;
  onCall: () => void;
  onJoin: () => void;
  onLeave: () => void;
  onAddPeople: () => void;
  onRename: () => void;
}

export function ConversationHeader(props: ConversationHeaderProps) {
  const { t } = useI18n();
  const { summary, conversationId, connecting } = props;
  const isGroup = summary?.type === 'group';
  return (
    <header className="center-panel-header friends-chat-toolbar">
      <div className="friends-chat-identity">
        <span className="friend-chat-avatar conversation-header-avatar">{props.avatar}</span>
        <div className="friends-chat-copy">
          <span className="section-kicker">{t(isGroup ? 'social.conversationCenter.groupConversation' : 'social.conversationCenter.directMessage')}</span>
          <h2 className="center-panel-title">
            <bdi>{props.title}</bdi>
          </h2>
          <p className="center-panel-subtitle">{props.subtitle}</p>
        </div>
      </div>
      <div className="center-panel-actions friends-chat-actions">
        {summary ? (
          <span className="panel-chip">{t(isGroup ? 'social.conversationCenter.groupTypeChip' : 'social.conversationCenter.directTypeChip')}</span>
        ) : null}
        {props.participantCount > 0 ? <span className="panel-chip is-live">{t('social.inbox.inVoiceCount', { count: props.participantCount })}</span> : null}
        {summary?.lastMessageAt ? (
          <span className="panel-chip">{t('social.friendsCenter.lastMessageAt', { value: formatDateTime(summary.lastMessageAt, messageTimeFormat) })}</span>
        ) : null}
        {conversationId ? (
          <button type="button" className="ghost-button-inline" disabled={connecting} onClick={props.onCall}>
            {connecting ? t('connection.connecting') : t(isGroup ? 'social.actions.startGroupCall' : 'social.actions.call')}
          </button>
        ) : null}
        {conversationId ? (
          props.inThisCall ? (
            <button type="button" className="ghost-button-inline" onClick={props.onLeave}>
              {t('social.actions.leave')}
            </button>
          ) : (
            <button type="button" className="ghost-button-inline" disabled={connecting} onClick={props.onJoin}>
              {connecting ? t('connection.connecting') : t('social.actions.join')}
            </button>
          )
        ) : null}
        {props.canAddPeople ? (
          <button type="button" className="ghost-button-inline" onClick={props.onAddPeople}>
            {t('social.actions.addPeople')}
          </button>
        ) : null}
        {props.canRename ? (
          <button type="button" className="ghost-button-inline" onClick={props.onRename}>
            {t('social.actions.renameGroup')}
          </button>
        ) : null}
      </div>
    </header>
  );
}
