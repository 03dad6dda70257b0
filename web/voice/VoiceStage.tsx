// Stands in for the voice stage until the voice screens are built: the
// channel, the focus text and the way out.
import { useI18n } from '../core/i18n';
import type { Channel } from '../core/records';

export interface VoiceStageProps {
  channel: Channel;
  focusText: string;
  onLeaveChannel: () => void;
}

export function VoiceStage({ channel, focusText, onLeaveChannel }: VoiceStageProps) {
  const { t } = useI18n();
  return (
    <section className="stand-in stand-in-center abyss-panel" aria-label={channel.name}>
      <header className="center-panel-header">
        <h2 className="center-panel-title">{channel.name}</h2>
        <p className="center-panel-subtitle">{focusText}</p>
      </header>
      <div className="stand-in-actions">
        <button type="button" className="ghost-button-inline" onClick={onLeaveChannel}>{t('standIn.voice.leave')}</button>
      </div>
    </section>
  );
}
