// Floats over the signed-in application while the realtime connection is not up.
import { useState } from 'react';
import { useI18n } from '../../core/i18n';
import { useRealtimeStore } from '../../core/stores';
import { restartSignalR } from '../realtime';
import '../chat.css';

export function ConnectionBanner() {
  const { t } = useI18n();
  const status = useRealtimeStore((state) => state.status);
  const [retrying, setRetrying] = useState(false);

  // Any status but "connecting" ends the retry's wait.
  const [seenStatus, setSeenStatus] = useState(status);
  if (seenStatus !== status) {
    setSeenStatus(status);
    if (status !== 'connecting') setRetrying(false);
  }

  if (status === 'connected') return null;
  const connecting = status === 'connecting';
  const retry = async () => {
    setRetrying(true);
    try {
      await restartSignalR();
    } catch {
      // The hub manager has set the status that shows.
    } finally {
      setRetrying(false);
    }
  };

  return (
    <div className={`floating-banner ${connecting ? 'is-connecting' : 'is-disconnected'}`} role="status">
      <div className="floating-banner-head">
        <span className="floating-banner-dot" aria-hidden="true" />
        <div className="floating-banner-copy">
          <strong className="floating-banner-title">{t(connecting ? 'connection.reconnectingTitle' : 'connection.disconnectedTitle')}</strong>
          <span className="floating-banner-text">{t(connecting ? 'connection.reconnectingBody' : 'connection.disconnectedBody')}</span>
        </div>
        <span className="floating-banner-note">{connecting ? 'sync' : 'offline'}</span>
      </div>
      <div className="floating-banner-actions">
        <button type="button" className="floating-banner-button" disabled={connecting || retrying} onClick={() => void retry()}>
          {t(connecting || retrying ? 'connection.connecting' : 'connection.reconnect')}
        </button>
      </div>
    </div>
  );
}
