// Stands in for the search panel until search is built: it shows what is
// searched for and closes.
import { useI18n } from '../../core/i18n';

export interface MessageSearchPanelProps {
  channelId: string;
  serverId: string | null;
  query: string;
  authorId: string | null;
  onAuthorIdChange: (authorId: string | null) => void;
  onClose: () => void;
}

export function MessageSearchPanel({ query, onClose }: MessageSearchPanelProps) {
  const { t } = useI18n();
  return (
    <aside className="chat-side-panel stand-in" aria-label={t('chat.search.placeholder')}>
      <header className="chat-side-panel-header">
        <strong>{t('chat.search.placeholder')}</strong>
        <button type="button" className="ghost-button-inline" onClick={onClose}>
          {t('common.close')}
        </button>
      </header>
      <p className="stand-in-muted">{t('chat.standIn.search', { query: query.trim() })}</p>
    </aside>
  );
}
