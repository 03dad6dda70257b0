// Stands in for the server dock until the administration screens are built:
// the home button and one button per server.
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/records';
import { useServerStore, type Workspace } from '../../core/stores';

export interface ServerDockProps {
  activeWorkspace: Workspace;
  onSelectHome: () => void;
  onSelectServer: (server: Server) => void;
  onRefreshServerStructure: (serverId: string) => void;
}

/** Two letters of a server's name for its icon. */
export function serverMonogram(name: string): string {
  const letters = name.trim().split(/\s+/).map((word) => [...word][0] ?? '').join('');
  return (letters.length >= 2 ? letters.slice(0, 2) : [...name.trim()].slice(0, 2).join('')).toLocaleUpperCase();
}

export function ServerDock({ activeWorkspace, onSelectHome, onSelectServer }: ServerDockProps) {
  const { t } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);

  return (
    <nav className="stand-in stand-in-dock" aria-label={t('standIn.dock.label')}>
      <button
        type="button"
        className={`stand-in-dock-item is-home${activeWorkspace === 'friends' ? ' is-active' : ''}`}
        aria-pressed={activeWorkspace === 'friends'}
        title={t('standIn.dock.home')}
        onClick={onSelectHome}
      >
        <span className="stand-in-dock-logo" aria-hidden="true" />
        <span className="stand-in-dock-label">{t('standIn.dock.home')}</span>
      </button>
      {servers.map((server) => {
        const active = activeWorkspace === 'server' && server.id === activeServerId;
        return (
          <button
            key={server.id}
            type="button"
            className={`stand-in-dock-item${active ? ' is-active' : ''}`}
            aria-pressed={active}
            title={server.name}
            onClick={() => onSelectServer(server)}
          >
            <span className="stand-in-dock-mark" aria-hidden="true">{serverMonogram(server.name)}</span>
            <span className="stand-in-dock-label">{server.name}</span>
          </button>
        );
      })}
    </nav>
  );
}
