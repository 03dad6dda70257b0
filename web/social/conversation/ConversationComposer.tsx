// The conversation's input: text, with the preview of the first link in it.
// Attach, GIF and emoji are shown and always disabled; Enter sends,
// Shift+Enter breaks the line.
import type { KeyboardEvent } from 'react';
import { ComposerLinkPreview, type LinkPreviewState } from '../../chat';
import '../../chat/composer/composer.css';
import { useI18n } from '../../core/i18n';

interface ConversationComposerProps {
  value: string;
  placeholder: string;
  sending: boolean;
  /** The text in the box is a send that got no answer and may have been posted. */
  unconfirmed?: boolean;
  /** The text in the box is a send that never reached the service. */
  notSent?: boolean;
  linkPreview: LinkPreviewState;
  onChange: (value: string) => void;
  onSend: () => void;
}

export function ConversationComposer({ value, placeholder, sending, unconfirmed = false, notSent = false, linkPreview, onChange, onSend }: ConversationComposerProps) {
  const { t } = useI18n();
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onSend();
  };
  return (
    <div className="friends-chat-composer">
      <div className="composer-shell is-chat-composer">
        <button type="button" className="composer-attach" aria-label={t('social.friendsCenter.attachOptionsAria')} disabled>
          +
        </button>
        <div className="composer-main is-chat-main">
          <ComposerLinkPreview linkPreview={linkPreview} />
          {unconfirmed || notSent ? (
            <p className="composer-unconfirmed" role="status">
              {t(notSent ? 'chat.sendNotSentMark' : 'chat.sendUnconfirmedMark')}
            </p>
          ) : null}
          <textarea
            className="composer-input"
            rows={1}
            value={value}
            placeholder={placeholder}
            aria-label={placeholder}
            disabled={sending}
            onChange={(event) => onChange(event.target.value)}
            onKeyDown={onKeyDown}
          />
        </div>
        <div className="composer-actions is-inline">
          <button type="button" className="composer-tool-button" aria-label={t('chat.addGif')} disabled>
            GIF
          </button>
          <button type="button" className="composer-tool-button" aria-label={t('chat.emoji')} disabled>
            ☺
          </button>
          <button
            type="button"
            className="composer-send-button is-compact"
            aria-label={sending ? t('chat.sending') : t('chat.send')}
            disabled={sending || value.trim() === ''}
            onClick={onSend}
          >
            <span className={`composer-send-icon${sending ? ' is-busy' : ''}`} aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
