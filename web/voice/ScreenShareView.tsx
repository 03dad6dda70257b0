// Stands in for the shared-screen view until the voice screens are built: whose
// screen it is, and the ways back.
import { useI18n } from '../core/i18n';
import type { Channel } from '../core/records';
import type { ScreenShareInfo } from '../core/stores';

export interface ScreenShareViewProps {
  channel: Channel;
  share: ScreenShareInfo;
  onCloseView: () => void;
  onLeaveChannel: () => void;
  onOpenShareSettings: () => void;
}

export function ScreenShareView({ channel, share, onCloseView, onLeaveChannel, onOpenShareSettings }: ScreenShareViewProps) {
  const { t } = useI18n();
  return (
    <section className="stand-in stand-in-center abyss-panel" aria-label={share.displayName}>
      <header className="center-panel-header">
        <span className="section-kicker">{channel.name}</span>
        <h2 className="center-panel-title">{share.displayName}</h2>
        <p className="center-panel-subtitle">{share.label}</p>
      </header>
      <div className="stand-in-actions">
        <button type="button" className="ghost-button-inline" onClick={onCloseView}>{t('standIn.screenShare.back')}</button>
        <button type="button" className="ghost-button-inline" onClick={onOpenShareSettings}>{t('standIn.screenShare.settings')}</button>
        <button type="button" className="ghost-button-inline" onClick={onLeaveChannel}>{t('standIn.voice.leave')}</button>
      </div>
    </section>
  );
}
