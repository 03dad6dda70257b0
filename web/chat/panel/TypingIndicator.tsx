// Who is typing under a message list (a channel's, or a conversation's).
import { isolateText } from '../../core/format';
import { useI18n, type Translator } from '../../core/i18n';
import type { TypingEntry } from '../../core/stores';
import { useRealtimeStore } from '../../core/stores';

interface TypingIndicatorProps {
  /** A channel id, or a conversation id. */
  channelId: string;
}

const noEntries: TypingEntry[] = [];

export function typingText(entries: readonly TypingEntry[], t: Translator): string {
  if (entries.length === 0) return '';
  if (entries.length === 1) return t('typing.one', { name: isolateText(entries[0]!.displayName) });
  if (entries.length === 2) return t('typing.two', { first: isolateText(entries[0]!.displayName), second: isolateText(entries[1]!.displayName) });
  return t('typing.many', { count: entries.length });
}

export function TypingIndicator({ channelId }: TypingIndicatorProps) {
  const { t } = useI18n();
  const entries = useRealtimeStore((state) => state.typing[channelId] ?? noEntries);
  return (
    <div className="typing-indicator" aria-live="polite">
      {entries.length > 0 ? (
        <>
          <span className="typing-badge">
            <span className="typing-dots" aria-hidden="true">
              <span />
              <span />
              <span />
            </span>
          </span>
          <span className="typing-text">{typingText(entries, t)}</span>
        </>
      ) : null}
    </div>
  );
}
