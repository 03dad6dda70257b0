// One message of a conversation: avatar, author and time, an optional quote,
// then the text (or a server invite card) and its reactions.
import { Flag } from 'lucide-react';
import { memo } from 'react';
import { LinkPreviewCard, MessageContent, ReactionTray } from '../../chat';
import { avatarInitial, formatDateTime, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Message } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { DmInviteCard } from '../invites/DmInviteCard';
import { parseServerInviteMessage, summarizeConversationText } from '../invites/inviteMessage';

interface ConversationMessageRowProps {
  message: Message;
  conversationId: string | null;
  currentUserId: string | null;
  onReport: (messageId: string) => void;
  onJoinInvite: (code: string) => Promise<void>;
}

export const messageTimeFormat: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };
const globalEmoji = { kind: 'global' } as const;

export const ConversationMessageRow = memo(function ConversationMessageRow({
  message,
  conversationId,
  currentUserId,
  onReport,
  onJoinInvite,
}: ConversationMessageRowProps) {
  const { t } = useI18n();
  const own = message.authorId === currentUserId;
  const inviteCode = parseServerInviteMessage(message.content);
  const reply = message.replyTo;

  return (
    <div className={`friend-message-row${own ? ' is-self' : ''}`} data-message-id={message.id} role="article" tabIndex={-1}>
      <span className="friend-message-avatar">
        {message.authorAvatarUrl ? <img src={message.authorAvatarUrl} alt={labelText(message.authorDisplayName)} /> : avatarInitial(message.authorDisplayName)}
      </span>
      <div className="friend-message-bubble-wrap">
        <div className="friend-message-meta">
          <strong>
            <Label text={message.authorDisplayName} />
          </strong>
          <span>{formatDateTime(message.createdAt, messageTimeFormat)}</span>
          {message.editedAt ? <span>{t('chat.edited')}</span> : null}
          {!own && !message.isDeleted ? (
            <button type="button" className="friend-message-report-button" aria-label={t('chat.action.report')} onClick={() => onReport(message.id)}>
              <Flag size={12} strokeWidth={2.2} aria-hidden="true" />
              <span>{t('chat.action.report')}</span>
            </button>
          ) : null}
        </div>
        <div className="friend-message-bubble">
          {reply ? (
            <div className="friend-message-reply">
              <strong>
                <Label text={reply.authorDisplayName} />
              </strong>
              <bdi>{reply.isDeleted ? t('chat.deletedMessage') : labelText(summarizeConversationText(reply.content))}</bdi>
            </div>
          ) : null}
          {inviteCode ? (
            <DmInviteCard code={inviteCode} onJoinInvite={onJoinInvite} />
          ) : (
            <>
              <div className="friend-message-content">
                <MessageContent content={message.content} enableMentions={false} />
              </div>
              {message.linkPreview ? <LinkPreviewCard preview={message.linkPreview} /> : null}
            </>
          )}
          {conversationId && !message.isDeleted ? (
            <ReactionTray
              scope={{ kind: 'conversation', conversationId }}
              messageId={message.id}
              reactions={message.reactions}
              canReact
              canRemoveOwn
              canManageReactions={false}
              customEmojiSource={globalEmoji}
            />
          ) : null}
        </div>
      </div>
    </div>
  );
});
