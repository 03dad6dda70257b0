// Searching the channel's messages: at least three characters, an optional
// author, pages of hits; a click jumps to one.
import { Search } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { messageApi } from '../../core/api';
import { compareText, labelText } from '../../core/format';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import type { ServerMember } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { ChatToolPanel, ChatToolState } from './ChatToolPanel';
import { MessageSearchResultItem } from './MessageSearchResultItem';
import { normalizeSearchResponse, type SearchResult } from './searchResponse';

const searchMinChars = 3;

interface MessageSearchPanelProps {
  channelId: string;
  serverId: string | null;
  query: string;
  authorId: string | null;
  onAuthorIdChange: (authorId: string | null) => void;
  onClose: () => void;
}

const noMembers: ServerMember[] = [];

/** Appends a page, each message once. */
function appendResults(listed: readonly SearchResult[], page: readonly SearchResult[]): SearchResult[] {
  const seen = new Set(listed.map((result) => result.message.id));
  const added = page.filter((result) => !seen.has(result.message.id) && (seen.add(result.message.id), true));
  return [...listed, ...added];
}

export function MessageSearchPanel({ channelId, serverId, query, authorId, onAuthorIdChange, onClose }: MessageSearchPanelProps) {
  const { t, locale } = useI18n();
  const members = useServerStore((state) => (serverId ? (state.members[serverId] ?? noMembers) : noMembers));
  const trimmed = query.trim();
  const active = trimmed.length >= searchMinChars;
  // Results belong to one search: a new query, author or channel starts from nothing.
  const searchKey = JSON.stringify([channelId, trimmed, authorId]);
  const [answer, setAnswer] = useState<{ key: string; results: SearchResult[]; nextCursor: string | null; error: string | null } | null>(null);
  const [loadingMoreKey, setLoadingMoreKey] = useState<string | null>(null);
  const searchKeyNow = useRef(searchKey);
  const loadingMoreNow = useRef(false);

  const current = answer?.key === searchKey ? answer : null;
  const loading = active && current === null;
  const loadingMore = loadingMoreKey === searchKey;
  const results = active ? (current?.results ?? []) : [];
  const nextCursor = active ? (current?.nextCursor ?? null) : null;
  const error = active ? (current?.error ?? null) : null;

  useEffect(() => {
    searchKeyNow.current = searchKey;
    loadingMoreNow.current = false;
    if (!active) return;
    let live = true;
    messageApi.search(channelId, { q: trimmed, authorId }).then(
      (reply) => {
        if (!live) return;
        const page = normalizeSearchResponse(reply);
        setAnswer({ key: searchKey, results: page.results, nextCursor: page.nextCursor, error: null });
      },
      (failure: unknown) => {
        if (live) setAnswer({ key: searchKey, results: [], nextCursor: null, error: getApiErrorMessage(failure, 'chat.searchLoadFailed') });
      },
    );
    // The answer for an older query is dropped.
    return () => {
      live = false;
    };
  }, [channelId, trimmed, authorId, active, searchKey]);

  const loadMore = async () => {
    if (!active || !current || !nextCursor || loadingMoreNow.current) return;
    const key = searchKey;
    loadingMoreNow.current = true;
    setLoadingMoreKey(key);
    let next: typeof answer;
    try {
      const page = normalizeSearchResponse(await messageApi.search(channelId, { q: trimmed, authorId, beforeMessageId: nextCursor }));
      next = { key, results: appendResults(current.results, page.results), nextCursor: page.nextCursor, error: null };
    } catch (failure) {
      // The error box takes the list's place until the search changes.
      next = { key, results: [], nextCursor: null, error: getApiErrorMessage(failure, 'chat.searchLoadMoreFailed') };
    }
    if (searchKeyNow.current !== key) return;
    loadingMoreNow.current = false;
    setLoadingMoreKey(null);
    setAnswer(next);
  };

  const authors = useMemo(
    () => [...members].sort((a, b) => compareText(a.displayName, b.displayName, locale)),
    [members, locale],
  );

  const filter = (
    <div className="field-stack chat-search-filter">
      <label className="field-label" htmlFor={`chat-search-author-${channelId}`}>
        {t('chat.search.authorFilter')}
      </label>
      <select
        id={`chat-search-author-${channelId}`}
        className="field-select"
        value={authorId ?? ''}
        onChange={(event) => onAuthorIdChange(event.target.value || null)}
      >
        <option value="">{t('chat.search.allUsers')}</option>
        {authors.map((member) => (
          <option key={member.userId} value={member.userId}>
            {labelText(member.nickname || member.displayName)}
          </option>
        ))}
      </select>
    </div>
  );

  return (
    <ChatToolPanel
      surface="message-search"
      className="is-search"
      label={t('chat.search.panelTitle')}
      kicker={t('chat.search.kicker')}
      title={t('chat.search.panelTitle')}
      counter={active ? t('chat.search.resultsCount', { count: results.length }) : t('chat.search.minChars')}
      closeLabel={t('chat.search.closeAria')}
      onClose={onClose}
      toolbar={filter}
    >
      {!active ? (
        <ChatToolState icon={<Search size={18} aria-hidden="true" />} text={t('chat.search.ready')} />
      ) : loading ? (
        <ChatToolState text={t('chat.search.loading')} />
      ) : error ? (
        <ChatToolState title={t('chat.search.errorTitle')} text={error} />
      ) : results.length === 0 ? (
        <ChatToolState text={t('chat.search.empty')} />
      ) : (
        <>
          {results.map((result) => (
            <MessageSearchResultItem key={result.message.id} result={result} onClose={onClose} />
          ))}
          {nextCursor ? (
            <button type="button" className="ghost-button-inline chat-search-more" disabled={loadingMore} onClick={() => void loadMore()}>
              {loadingMore ? t('common.loading') : t('chat.search.loadMore')}
            </button>
          ) : null}
        </>
      )}
    </ChatToolPanel>
  );
}
