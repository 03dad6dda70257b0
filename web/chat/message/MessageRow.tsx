// One channel message in the list. Rows are memoised and read only what they
// show, so a new message or a presence change leaves the others alone.
import { Pin } from 'lucide-react';
import { memo, useCallback, useContext, useRef, useState, type MouseEvent } from 'react';
import { avatarInitial, formatTime, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Message } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useMemberPopoutStore, useServerStore } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { MessageAttachments } from '../attachments/MessageAttachments';
import { decodeMentions, useMentionLookup } from '../mentions';
import { ReactionTray, type ReactionTrayHandle } from '../reactions/ReactionTray';
import { ReportMessageModal } from '../tools/ReportMessageModal';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MessageActions } from './MessageActions';
import { MessageContent } from './MessageContent';
import { MessageEditBox } from './MessageEditBox';
import { MessageMemberMenuSlot } from './memberMenuSlot';
import { useRowPresence } from './useRowPresence';
import { deleteMessage, reportMessage, togglePin } from './messageActions';

interface MessageRowProps {
  message: Message;
  showHeader: boolean;
  isHighlighted?: boolean;
  isUnreadRecent?: boolean;
  canManageMessages?: boolean;
  canReact?: boolean;
  canManageReactions?: boolean;
  /** Editing, deleting and reporting act on the history. */
  canReadHistory?: boolean;
  channelServerId?: string | null;
  onPinMutation?: () => void;
}

const replyPreviewLength = 72;

/** The replied text on one line, cut by characters (never inside an emoji). */
function replyPreviewText(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return Array.from(labelText(flat)).slice(0, replyPreviewLength).join('');
}

function rectOf(element: Element) {
  const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
  return { left, top, right, bottom, width, height };
}

function ReplyPreview({ reply }: { reply: NonNullable<Message['replyTo']> }) {
  const { t } = useI18n();
  const lookup = useMentionLookup(reply.isDeleted ? null : reply.content);
  const text = reply.isDeleted ? t('chat.deletedMessage') : replyPreviewText(decodeMentions(reply.content, lookup.members, lookup.roles).value);
  return (
    <div className="message-reply-preview">
      <span className="message-reply-line" aria-hidden="true" />
      <Label className="message-reply-author" text={reply.authorDisplayName} />
      <bdi className="message-reply-text">{text}</bdi>
    </div>
  );
}

function RowAvatar({ message, onOpen, onMenu }: { message: Message; onOpen: (event: MouseEvent<HTMLButtonElement>) => void; onMenu: (event: MouseEvent) => void }) {
  const name = labelText(message.authorDisplayName);
  return (
    <button type="button" className="message-avatar is-clickable" onClick={onOpen} onContextMenu={onMenu} aria-label={name}>
      {message.authorAvatarUrl ? <img src={message.authorAvatarUrl} alt={name} /> : avatarInitial(name)}
    </button>
  );
}

export const MessageRow = memo(function MessageRow({
  message,
  showHeader,
  isHighlighted = false,
  isUnreadRecent = false,
  canManageMessages = false,
  canReact = false,
  canManageReactions = false,
  canReadHistory = true,
  channelServerId,
  onPinMutation,
}: MessageRowProps) {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const [editing, setEditing] = useState(false);
  const rowElement = useRef<HTMLDivElement | null>(null);
  const presence = useRowPresence(rowElement);
  const [pinBusy, setPinBusy] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const memberMenu = useContext(MessageMemberMenuSlot);
  const [reportOpen, setReportOpen] = useState(false);
  const [reportSubmitting, setReportSubmitting] = useState(false);
  const trayRef = useRef<ReactionTrayHandle | null>(null);
  const busy = useRef({ pin: false, report: false });

  const channelId = message.channelId ?? '';
  const own = !!userId && message.authorId === userId;
  const hasText = /\S/.test(message.content);
  const pinned = message.pinnedAt != null;
  const showsReactions = !message.isDeleted && (canReact || message.reactions.length > 0);
  const time = formatTime(message.createdAt, undefined, locale);

  const openAuthor = (event: MouseEvent<HTMLButtonElement>) => {
    if (!activeServerId) return;
    useMemberPopoutStore
      .getState()
      .openPopout({ serverId: activeServerId, userId: message.authorId, anchorRect: rectOf(event.currentTarget), source: 'message-author' });
  };
  const openMenu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    setMenu({ x: event.clientX, y: event.clientY });
  };
  const closeMenu = useCallback(() => setMenu(null), []);

  const pin = async () => {
    if (busy.current.pin || !canManageMessages) return;
    busy.current.pin = true;
    setPinBusy(true);
    await togglePin(message, channelId, onPinMutation);
    busy.current.pin = false;
    setPinBusy(false);
  };

  const submitReport = async (reason: string | null) => {
    if (busy.current.report) return;
    busy.current.report = true;
    setReportSubmitting(true);
    const close = await reportMessage(message, channelId, reason);
    busy.current.report = false;
    setReportSubmitting(false);
    if (close) setReportOpen(false);
  };

  const classes = [
    'message-row',
    own ? 'is-own' : '',
    showHeader ? 'has-header' : 'is-continuation',
    isHighlighted ? 'is-highlighted' : '',
    isUnreadRecent ? 'is-unread-recent' : '',
  ]
    .filter(Boolean)
    .join(' ');

  return (
    <div
      className={classes}
      ref={rowElement}
      data-message-id={message.id}
      role="article"
      tabIndex={-1}
      onFocus={presence.onFocus}
      onBlur={presence.onBlur}
    >
      <div className={`message-side ${showHeader ? 'has-avatar' : 'is-time'}`}>
        {showHeader ? <RowAvatar message={message} onOpen={openAuthor} onMenu={openMenu} /> : <span className="message-time-compact">{time}</span>}
      </div>
      <div className="message-main">
        {showHeader ? (
          <div className="message-header">
            <div className="message-author-line">
              <button type="button" className="message-author-button" onClick={openAuthor} onContextMenu={openMenu}>
                <Label className="message-author" text={message.authorDisplayName} />
              </button>
              <span className="message-time">{time}</span>
            </div>
          </div>
        ) : null}
        {editing ? (
          <MessageEditBox message={message} channelId={channelId} onDone={() => setEditing(false)} />
        ) : (
          <div className={`message-bubble${own ? ' is-own' : ''}`}>
            {pinned ? (
              <span className="message-pinned-badge">
                <Pin size={12} strokeWidth={2.1} aria-hidden="true" />
                {t('chat.pinnedBadge')}
              </span>
            ) : null}
            {message.replyTo ? <ReplyPreview reply={message.replyTo} /> : null}
            {message.isDeleted ? (
              <div className="message-content is-deleted">{t('chat.deletedMessage')}</div>
            ) : hasText ? (
              <div className="message-content">
                <MessageContent content={message.content} />
                {message.editedAt ? (
                  <>
                    {' '}
                    <span className="message-edited">{t('chat.edited')}</span>
                  </>
                ) : null}
              </div>
            ) : null}
            {message.linkPreview && !message.isDeleted ? <LinkPreviewCard preview={message.linkPreview} /> : null}
            {message.attachments && message.attachments.length > 0 ? (
              <MessageAttachments channelId={channelId} messageId={message.id} attachments={message.attachments} />
            ) : null}
            {showsReactions ? (
              <ReactionTray
                ref={trayRef}
                scope={{ kind: 'channel', channelId, serverId: channelServerId ?? null }}
                messageId={message.id}
                reactions={message.reactions}
                canReact={canReact && !message.isDeleted}
                canRemoveOwn={canReadHistory && !message.isDeleted}
                canManageReactions={canManageReactions}
                customEmojiSource={channelServerId ? { kind: 'server', serverId: channelServerId } : null}
                showInlineAddButtonWhenEmpty={false}
              />
            ) : null}
          </div>
        )}
      </div>
      {/* The bar stays while its report dialog is open, so its button is there to take focus back. */}
      {(presence.shown || reportOpen) && !editing ? (
        <MessageActions
          own={own}
          pinned={pinned}
          deleted={message.isDeleted}
          canManageMessages={canManageMessages}
          canReact={canReact}
          canReadHistory={canReadHistory}
          pinBusy={pinBusy}
          onReply={() => useChannelMessageStore.getState().setReplyTarget(channelId, message)}
          onPin={() => void pin()}
          onReact={() => trayRef.current?.openPicker()}
          onReport={() => setReportOpen(true)}
          onEdit={() => setEditing(true)}
          onDelete={() => void deleteMessage(message, channelId)}
        />
      ) : null}
      {menu && memberMenu ? memberMenu({ message, channelServerId, menu, onClose: closeMenu }) : null}
      {reportOpen ? (
        <ReportMessageModal
          submitting={reportSubmitting}
          onClose={() => {
            if (!busy.current.report) setReportOpen(false);
          }}
          onSubmit={submitReport}
        />
      ) : null}
    </div>
  );
});
