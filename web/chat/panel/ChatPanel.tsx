// Stands in for the channel panel until the chat screens are built: the
// channel's name, its topic (or the focus text) and the member count.
import { useI18n } from '../../core/i18n';
import type { Channel } from '../../core/records';

export interface ChatPanelProps {
  channel: Channel;
  focusText: string;
  memberCount: number;
}

export function ChatPanel({ channel, focusText, memberCount }: ChatPanelProps) {
  const { t } = useI18n();
  return (
    <section className="stand-in stand-in-center abyss-panel" aria-label={channel.name} data-channel-id={channel.id}>
      <header className="center-panel-header">
        <h2 className="center-panel-title"># {channel.name}</h2>
        <p className="center-panel-subtitle">{channel.topic || focusText}</p>
        <span className="stand-in-muted">{t('common.membersCount', { count: memberCount })}</span>
      </header>
    </section>
  );
}
