// The left column of the friends workspace: every direct and group
// conversation with a search, three type filters, unread badges, voice
// activity, and a draft row for someone about to get a first message.
import { useMemo, useState } from 'react';
import { avatarInitial, isolateText, labelText } from '../core/format';
import { Label } from '../core/ui/Label';
import { useI18n } from '../core/i18n';
import type { ConversationSummary } from '../core/records';
import { useAuthStore } from '../core/session';
import { useNotificationStore, useVoiceStore } from '../core/stores';
import { sharedServerLabel, type DirectContact } from './contacts';
import { clipInboxPreview, conversationTitle, formatInboxTime } from './conversationTitles';
import { activeVoiceCount, inboxFilters, unreadByConversation, visibleConversations, type InboxFilter } from './inboxFilter';
import './social.css';

interface ConversationInboxProps {
  /** Newest activity first, as the workspace sorts them. */
  conversations: ConversationSummary[];
  selectedConversationId: string | null;
  selectedDraftContact: DirectContact | null;
  onSelectConversation: (conversationId: string) => void;
}

const filterLabels = {
  all: 'social.inbox.filter.all',
  direct: 'social.inbox.filter.direct',
  group: 'social.inbox.filter.group',
} as const;

function DraftRow({ contact }: { contact: DirectContact }) {
  const { t } = useI18n();
  return (
    <div className="conversation-inbox-draft">
      <div className="member-card friend-card is-selected">
        <div className="member-avatar">
          {contact.avatarUrl ? <img src={contact.avatarUrl} alt={labelText(contact.displayName)} /> : avatarInitial(contact.displayName)}
        </div>
        <div className="member-meta">
          <Label className="member-name" text={contact.displayName} />
          <span className="member-status">{t('social.inbox.newDirectMessage')}</span>
          <bdi className="friend-row-shared">{sharedServerLabel(contact.sharedServers)}</bdi>
        </div>
      </div>
    </div>
  );
}

function ConversationRow({
  conversation,
  title,
  selected,
  unread,
  inVoice,
  onSelect,
}: {
  conversation: ConversationSummary;
  title: string;
  selected: boolean;
  unread: number;
  inVoice: number;
  onSelect: (conversationId: string) => void;
}) {
  const { t, locale } = useI18n();
  const isGroup = conversation.type === 'group';
  const last = conversation.lastMessage;
  return (
    <button
      type="button"
      className={`member-card friend-card conversation-inbox-item${selected ? ' is-selected' : ''}`}
      aria-current={selected ? 'true' : undefined}
      onClick={() => onSelect(conversation.id)}
    >
      <span className="member-avatar conversation-inbox-avatar">{isGroup ? 'GR' : avatarInitial(title)}</span>
      <span className="member-meta">
        <span className="conversation-inbox-title-row">
          <bdi className="member-name">{title}</bdi>
          <span className="conversation-inbox-time">{formatInboxTime(conversation.lastMessageAt ?? conversation.updatedAt, locale)}</span>
        </span>
        <span className="conversation-inbox-subtitle-row">
          <span className="member-status">{t(isGroup ? 'social.inbox.groupLabel' : 'social.inbox.directLabel')}</span>
          {inVoice > 0 ? <span className="panel-chip">{t('social.inbox.inVoiceCount', { count: inVoice })}</span> : null}
          {unread > 0 ? <span className="conversation-unread-badge">{unread}</span> : null}
        </span>
        <span className="friend-row-shared">
          {last ? `${isolateText(last.authorDisplayName)}: ${isolateText(clipInboxPreview(last.content))}` : t('social.inbox.noMessages')}
        </span>
      </span>
    </button>
  );
}

export function ConversationInbox({ conversations, selectedConversationId, selectedDraftContact, onSelectConversation }: ConversationInboxProps) {
  const { t, locale } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const notifications = useNotificationStore((state) => state.notifications);
  const participants = useVoiceStore((state) => state.conversationParticipants);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<InboxFilter>('all');

  const unread = useMemo(() => unreadByConversation(notifications), [notifications]);
  const visible = useMemo(
    () => visibleConversations(conversations, { filter, search, currentUserId, locale, t }),
    [conversations, filter, search, currentUserId, locale, t],
  );
  const activeCount = activeVoiceCount(conversations, participants);
  const showDraft = selectedDraftContact !== null && !selectedConversationId;

  return (
    <aside className="members-panel abyss-panel friends-sidebar-panel conversation-inbox-sidebar">
      <header className="members-panel-header">
        <div className="panel-title-block">
          <span className="section-kicker">{t('social.inbox.kicker')}</span>
          <h2 className="panel-title">{t('social.inbox.title')}</h2>
          <p className="panel-subtitle">
            {conversations.length === 0
              ? t('social.inbox.emptySubtitle')
              : t('social.inbox.subtitle', { count: conversations.length, activeCount })}
          </p>
        </div>
      </header>
      <div className="friends-sidebar-toolbar conversation-inbox-toolbar">
        <input
          type="search"
          className="field-input friends-search-input"
          value={search}
          placeholder={t('social.inbox.searchPlaceholder')}
          aria-label={t('social.inbox.searchAria')}
          onChange={(event) => setSearch(event.target.value)}
        />
        <div className="conversation-filter-row">
          {inboxFilters.map((value) => (
            <button
              key={value}
              type="button"
              className={`ghost-button-inline conversation-filter-button${filter === value ? ' is-active' : ''}`}
              aria-pressed={filter === value}
              onClick={() => setFilter(value)}
            >
              {t(filterLabels[value])}
            </button>
          ))}
        </div>
      </div>
      <div className="members-scroll">
        {showDraft ? <DraftRow contact={selectedDraftContact} /> : null}
        {visible.map((conversation) => (
          <ConversationRow
            key={conversation.id}
            conversation={conversation}
            title={conversationTitle(conversation, currentUserId, t)}
            selected={conversation.id === selectedConversationId}
            unread={unread.get(conversation.id) ?? 0}
            inVoice={participants[conversation.id]?.length ?? 0}
            onSelect={onSelectConversation}
          />
        ))}
        {visible.length === 0 ? (
          <div className="member-placeholder">
            <span className="member-placeholder-mark">DM</span>
            <div className="member-meta">
              <span className="member-name">
                {t(conversations.length > 0 ? 'social.inbox.noResultsTitle' : 'social.inbox.noConversationsTitle')}
              </span>
              <span className="member-status">
                {t(conversations.length > 0 ? 'social.inbox.noResultsBody' : 'social.inbox.noConversationsBody')}
              </span>
            </div>
          </div>
        ) : null}
      </div>
    </aside>
  );
}
