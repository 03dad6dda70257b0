// The conversation's scrolling history over the chat list's window: the lead
// block or the load-more row above, rows mounted near the view only. An older
// page put in front keeps the view where it was; opening the conversation and
// every new or removed message bring the newest into view.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { isNearBottom } from '../../chat/list/MessageList';
import { messageLogProps, useMessageListKeys } from '../../chat/list/useMessageListKeys';
import { listPaddingStart, useMessageWindow } from '../../chat/list/useMessageWindow';
import { useI18n } from '../../core/i18n';
import type { Message } from '../../core/records';
import { ConversationMessageRow } from './ConversationMessageRow';

const olderPageTriggerPx = 100;
/** The lead block's room above the first message, as the stylesheet sizes it. */
const leadBlockHeight = 92;

interface ConversationMessageBodyProps {
  conversationId: string | null;
  currentUserId: string | null;
  messages: Message[];
  hasMore: boolean;
  loading: boolean;
  lead: ReactNode;
  onLoadOlder: () => void;
  onReport: (messageId: string) => void;
  onJoinInvite: (code: string) => Promise<void>;
}

export function ConversationMessageBody({
  conversationId,
  currentUserId,
  messages,
  hasMore,
  loading,
  lead,
  onLoadOlder,
  onReport,
  onJoinInvite,
}: ConversationMessageBodyProps) {
  const { t } = useI18n();
  const container = useRef<HTMLDivElement | null>(null);
  const showLead = !loading && !hasMore;
  const virtualizer = useMessageWindow(messages, hasMore, container, { leadHeight: showLead ? leadBlockHeight : 0 });
  useMessageListKeys(container, { count: messages.length, scrollToIndex: virtualizer.scrollToIndex });

  const frame = useRef<number | null>(null);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
  const count = messages.length;
  const firstId = messages[0]?.id ?? null;
  const previous = useRef<{ conversationId: string | null; firstId: string | null; count: number }>({ conversationId: null, firstId: null, count: 0 });
  useLayoutEffect(() => {
    const before = previous.current;
    previous.current = { conversationId, firstId, count };
    const opened = before.conversationId !== conversationId;
    // A page put in front changes the first message and the count; the window keeps the view on it.
    const prepended = !opened && count > before.count && before.firstId !== null && firstId !== before.firstId;
    if (count === 0 || prepended || (!opened && count === before.count)) return;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      virtualizer.scrollToEnd();
    });
  }, [conversationId, firstId, count, virtualizer]);

  // A view that changes height (the window resized) stays at the bottom when it was there.
  const atBottom = useRef(true);
  const empty = count === 0;
  useEffect(() => {
    const element = container.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    let height = element.clientHeight;
    const observer = new ResizeObserver(() => {
      if (element.clientHeight === height) return;
      height = element.clientHeight;
      if (atBottom.current) virtualizer.scrollToEnd();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [empty, virtualizer]);

  const onScroll = () => {
    const element = container.current;
    if (!element) return;
    atBottom.current = isNearBottom(element);
    if (element.scrollTop < olderPageTriggerPx) onLoadOlder();
  };

  return (
    <div className="friends-chat-body message-stream" ref={container} onScroll={onScroll} data-message-count={count} {...messageLogProps(t('chat.list.label'))}>
      <div className="message-stream-sizer" style={{ height: virtualizer.getTotalSize() }}>
        {showLead ? (
          <div className="friends-chat-lead" style={{ top: listPaddingStart }}>
            {lead}
          </div>
        ) : null}
        {hasMore ? (
          <div className="message-load-more" style={{ top: listPaddingStart }}>
            {loading ? (
              <span className="panel-chip">{t('common.loading')}</span>
            ) : (
              <button type="button" className="ghost-button-inline" onClick={onLoadOlder}>
                {t('common.loadMore')}
              </button>
            )}
          </div>
        ) : null}
        {virtualizer.getVirtualItems().map((item) => {
          const message = messages[item.index]!;
          return (
            <div key={item.key} className="message-slot" data-index={item.index} ref={virtualizer.measureElement} style={{ transform: `translateY(${item.start}px)` }}>
              <ConversationMessageRow
                message={message}
                conversationId={conversationId}
                currentUserId={currentUserId}
                onReport={onReport}
                onJoinInvite={onJoinInvite}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
}
