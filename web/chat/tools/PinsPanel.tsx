// Stands in for the pins panel until pins are built: the side panel opens and
// closes from the header's toggle.
import { useI18n } from '../../core/i18n';

export interface PinsPanelProps {
  channelId: string;
  open: boolean;
  refreshToken: number;
  onClose: () => void;
}

export function PinsPanel({ open, onClose }: PinsPanelProps) {
  const { t } = useI18n();
  if (!open) return null;
  return (
    <aside className="chat-side-panel stand-in" aria-label={t('chat.pins.title')}>
      <header className="chat-side-panel-header">
        <strong>{t('chat.pins.title')}</strong>
        <button type="button" className="ghost-button-inline" onClick={onClose}>
          {t('common.close')}
        </button>
      </header>
      <p className="stand-in-muted">{t('chat.standIn.pins')}</p>
    </aside>
  );
}
