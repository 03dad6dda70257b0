// The centre of the server workspace for a text channel: header, history,
// typing strip and composer, files dropped anywhere on it, pins and search.
import { Pin, Search, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Channel } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useServerStore } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { useComposerAttachments } from '../attachments/useComposerAttachments';
import { MessageComposer } from '../composer/MessageComposer';
import { MessageList } from '../list/MessageList';
import { joinChannel, leaveChannel } from '../realtime';
import { MessageSearchPanel } from '../tools/MessageSearchPanel';
import { PinsPanel } from '../tools/PinsPanel';
import { chatPermissionsOf } from './chatPermissions';
import { TypingIndicator } from './TypingIndicator';
import '../chat.css';

interface ChatPanelProps {
  channel: Channel;
  memberCount: number;
}

const isFileDrag = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');

export function ChatPanel({ channel, memberCount }: ChatPanelProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === state.activeServerId) ?? null);
  const composerAttachments = useComposerAttachments();
  const { clearAttachments, addFiles } = composerAttachments;

  const [dropShown, setDropShown] = useState(false);
  const dragDepth = useRef(0);
  const [pinsOpen, setPinsOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [authorId, setAuthorId] = useState<string | null>(null);
  const [pinsRefresh, setPinsRefresh] = useState(0);

  const channelId = channel.id;
  useEffect(() => {
    void joinChannel(channelId).catch(() => undefined);
    return () => {
      void leaveChannel(channelId).catch(() => undefined);
      // A channel not shown holds no window of older history: its live messages are listed (and counted once) again.
      useChannelMessageStore.getState().setViewingOlder(channelId, false);
    };
  }, [channelId]);

  // Another channel starts clean (the pins refresh counter runs on).
  const [shownChannelId, setShownChannelId] = useState(channelId);
  if (shownChannelId !== channelId) {
    setShownChannelId(channelId);
    clearAttachments();
    setDropShown(false);
    setPinsOpen(false);
    setQuery('');
    setAuthorId(null);
  }
  useEffect(() => {
    dragDepth.current = 0;
  }, [channelId]);

  const permissions = useMemo(() => chatPermissionsOf(server, channel, userId), [server, channel, userId]);
  const onPinMutation = useCallback(() => setPinsRefresh((value) => value + 1), []);
  const clearSearch = useCallback(() => {
    setQuery('');
    setAuthorId(null);
  }, []);
  const closePins = useCallback(() => setPinsOpen(false), []);

  const hasQuery = query.trim() !== '';

  const drag = {
    onDragEnter: (event: DragEvent) => {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      dragDepth.current += 1;
      setDropShown(true);
    },
    onDragOver: (event: DragEvent) => {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
      setDropShown(true);
    },
    onDragLeave: (event: DragEvent) => {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      dragDepth.current = Math.max(0, dragDepth.current - 1);
      if (dragDepth.current === 0) setDropShown(false);
    },
    onDrop: (event: DragEvent) => {
      if (!isFileDrag(event)) return;
      event.preventDefault();
      dragDepth.current = 0;
      setDropShown(false);
      addFiles(event.dataTransfer.files);
    },
  };

  return (
    <section className="center-panel abyss-panel is-chat-panel" aria-label={labelText(channel.name)} data-channel-id={channel.id} {...drag}>
      <header className="center-panel-header is-chat-header">
        <div className="center-panel-channel-line">
          <span className="center-panel-channel-icon" aria-hidden="true">
            #
          </span>
          <h2 className="center-panel-title" elementtiming="workspace">
            <Label text={channel.name} />
          </h2>
          {/* A channel shows its own topic, or none. */}
          {channel.topic !== null ? (
            <>
              <span className="center-panel-divider" aria-hidden="true" />
              <p className="center-panel-subtitle">
                <Label text={channel.topic} />
              </p>
            </>
          ) : null}
        </div>
        <div className="center-panel-actions is-chat-actions">
          <label className="field-input chat-search-field">
            <Search size={14} className="chat-search-icon" aria-hidden="true" />
            <input
              type="search"
              className="chat-search-input"
              value={query}
              placeholder={t('chat.search.placeholder')}
              aria-label={t('chat.search.placeholder')}
              onChange={(event) => setQuery(event.target.value)}
            />
            {hasQuery ? (
              <button type="button" className="ghost-button-inline is-chat-action" aria-label={t('chat.search.clear')} onClick={clearSearch}>
                <X size={14} aria-hidden="true" />
              </button>
            ) : null}
          </label>
          <button
            type="button"
            className={`ghost-button-inline is-chat-action${pinsOpen ? ' is-active' : ''}`}
            title={t('chat.pins.title')}
            aria-label={t('chat.pins.title')}
            aria-pressed={pinsOpen}
            onClick={() => setPinsOpen((open) => !open)}
          >
            <Pin size={14} aria-hidden="true" />
          </button>
          <span className="panel-chip is-header-chip is-chat-chip">{t('common.membersCount', { count: memberCount })}</span>
        </div>
      </header>
      <div className="chat-body is-channel-chat">
        {/* The panels float over the list, and come first in the Tab order: right after the header's search and pins. */}
        <PinsPanel channelId={channel.id} open={pinsOpen} refreshToken={pinsRefresh} onClose={closePins} />
        {hasQuery || authorId ? (
          <MessageSearchPanel
            channelId={channel.id}
            serverId={activeServerId}
            query={query}
            authorId={authorId}
            onAuthorIdChange={setAuthorId}
            onClose={clearSearch}
          />
        ) : null}
        <div className="chat-main-column">
          <MessageList
            channelId={channel.id}
            canManageMessages={permissions.canManageMessages}
            canReact={permissions.canReact}
            canManageReactions={permissions.canManageReactions}
            canReadHistory={permissions.canReadHistory}
            channelServerId={channel.serverId}
            onPinMutation={onPinMutation}
          />
          <TypingIndicator channelId={channel.id} />
          <MessageComposer
            channelId={channel.id}
            channelName={channel.name}
            attachments={composerAttachments.attachments}
            onFilesAdded={composerAttachments.addFiles}
            onAttachmentRemove={composerAttachments.removeAttachment}
            onAttachmentClear={composerAttachments.clearAttachments}
            onAttachmentPatch={composerAttachments.patchAttachment}
            canAddMoreAttachments={composerAttachments.canAddMoreAttachments}
            hasAttachments={composerAttachments.hasAttachments}
            canSend={permissions.canSend}
          />
        </div>
        {dropShown ? (
          <div className="chat-drop-overlay" aria-hidden="true">
            <div className="chat-drop-overlay-card">
              <strong>{t('chat.drop.title')}</strong>
              <span>{t('chat.drop.body')}</span>
            </div>
          </div>
        ) : null}
      </div>
    </section>
  );
}
