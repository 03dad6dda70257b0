// Stands in for the channel sidebar until the administration screens are
// built: the server's name and its channels, text and voice.
import { Hash, Volume2 } from 'lucide-react';
import { useI18n } from '../../core/i18n';
import type { Channel, Server, ServerMember } from '../../core/records';
import { useServerStore } from '../../core/stores';

export interface ChannelSidebarProps {
  server: Server;
  onSelectChannel: (channel: Channel) => void;
  onOpenDirectMessage: (member: ServerMember) => void;
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
  onRefreshStructure: () => void;
}

const noChannels: Channel[] = [];

export function ChannelSidebar({ server, onSelectChannel }: ChannelSidebarProps) {
  const { t } = useI18n();
  const channels = useServerStore((state) => state.channels[server.id] ?? noChannels);
  const activeChannelId = useServerStore((state) => state.activeChannelId);

  return (
    <aside className="stand-in channel-panel abyss-panel" aria-label={server.name}>
      <header className="stand-in-header">
        <h2 className="stand-in-title">{server.name}</h2>
      </header>
      <ul className="stand-in-list">
        {channels.length === 0 ? <li className="stand-in-muted">{t('standIn.sidebar.empty')}</li> : null}
        {channels.map((channel) => (
          <li key={channel.id}>
            <button
              type="button"
              className={`stand-in-row${channel.id === activeChannelId ? ' is-active' : ''}`}
              aria-current={channel.id === activeChannelId ? 'true' : undefined}
              onClick={() => onSelectChannel(channel)}
            >
              {channel.type === 'voice' ? <Volume2 size={15} aria-hidden="true" /> : <Hash size={15} aria-hidden="true" />}
              <span className="stand-in-row-text">{channel.name}</span>
            </button>
          </li>
        ))}
      </ul>
    </aside>
  );
}
