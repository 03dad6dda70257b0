// The strip of the bottom rail: home, one button per server in the store's
// order (the dock never sorts), and the add button. A secondary click on a
// server opens its menu; the dock also hosts the dialogs that menu opens.
import { useEffect, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import appLogoUrl from '../../assets/128x128.png';
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useNotificationStore, useReadStateStore, useServerStore, type Workspace } from '../../core/stores';
import { CreateServerModal } from '../create/CreateServerModal';
import { ServerExitDialog } from '../exit/ServerExitDialog';
import type { ServerExitOutcome } from '../exit/exitServer';
import { serverExitMode, serverSettingsAccess, type ServerExitMode } from '../permissions';
import { ServerSettingsModal } from '../settings/ServerSettingsModal';
import { DockContextMenu, dockMenuPosition } from './DockContextMenu';
import { ServerDockButton } from './ServerDockButton';
import { homeBadgeText, homeBadgeTotal } from './homeBadge';
import '../admin.css';

interface ServerDockProps {
  activeWorkspace: Workspace;
  onSelectHome: () => void;
  /** Opens the server: the page makes it active, joins its hub group and loads its bundle. */
  onSelectServer: (server: Server) => Promise<void>;
  /** Reloads one server's bundle after its settings changed data. */
  onRefreshServerStructure: (serverId: string) => Promise<void>;
}

interface MenuState {
  server: Server;
  x: number;
  y: number;
}

interface ManageState {
  mode: ServerExitMode;
  server: Server;
}

export function ServerDock({ activeWorkspace, onSelectHome, onSelectServer, onRefreshServerStructure }: ServerDockProps) {
  const { t } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const user = useAuthStore((state) => state.user);
  const counts = useReadStateStore((state) => state.counts);
  const notificationUnread = useNotificationStore((state) => state.unreadCount);

  const [createOpen, setCreateOpen] = useState(false);
  const [settingsServerId, setSettingsServerId] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [manage, setManage] = useState<ManageState | null>(null);

  // Read when a delete or leave has finished, which may be long after it began.
  const workspaceRef = useRef(activeWorkspace);
  useEffect(() => {
    workspaceRef.current = activeWorkspace;
  });

  // The settings show the store's current record, and close when it is gone.
  useEffect(
    () =>
      useServerStore.subscribe((state) => {
        setSettingsServerId((id) => (id !== null && !state.servers.some((listed) => listed.id === id) ? null : id));
      }),
    [],
  );
  const settingsServer = settingsServerId === null ? null : (servers.find((listed) => listed.id === settingsServerId) ?? null);

  const badge = homeBadgeText(homeBadgeTotal(counts, notificationUnread));
  const userId = user?.id ?? null;

  const openMenu = (event: ReactMouseEvent, server: Server) => {
    event.preventDefault();
    event.stopPropagation();
    const position = dockMenuPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight);
    setMenu({ server, ...position });
  };

  const openSettings = async (server: Server) => {
    setMenu(null);
    try {
      await onSelectServer(server);
    } catch {
      // The page reports a failed selection itself; the settings stay closed.
      return;
    }
    setSettingsServerId(server.id);
  };

  const openManage = (server: Server) => {
    setMenu(null);
    setManage({ mode: serverExitMode(server, userId), server });
  };

  const afterExit = async ({ remaining, wasActive }: ServerExitOutcome) => {
    const next = remaining[0];
    if (workspaceRef.current === 'server' && wasActive && next) await onSelectServer(next);
  };

  const label = t('serverSidebar.dockLabel');
  return (
    <div className="server-dock-wrap">
      <span className="server-dock-label">{label}</span>
      <nav className="server-dock dock-shell" aria-label={label}>
        <div className="server-dock-list">
          <button
            type="button"
            className={activeWorkspace === 'friends' ? 'server-dock-button is-home is-active' : 'server-dock-button is-home'}
            aria-label={badge === null ? t('serverSidebar.homeAria') : t('serverSidebar.homeAriaUnread', { count: badge })}
            aria-pressed={activeWorkspace === 'friends'}
            title="Quorvel"
            onClick={() => onSelectHome()}
          >
            <span className="server-dock-avatar">
              <img src={appLogoUrl} alt="Quorvel" draggable={false} />
            </span>
            {badge !== null ? <span className="server-dock-badge">{badge}</span> : null}
            <span className="server-dock-indicator" aria-hidden="true" />
          </button>
          <span className="server-dock-separator" aria-hidden="true" />
          {servers.map((server) => (
            <ServerDockButton
              key={server.id}
              server={server}
              active={activeWorkspace === 'server' && server.id === activeServerId}
              contextOpen={menu?.server.id === server.id}
              onSelect={() => void onSelectServer(server).catch(() => undefined)}
              onContextMenu={(event) => openMenu(event, server)}
            />
          ))}
        </div>
        <div className="server-dock-tools">
          <button
            type="button"
            className="server-dock-action"
            aria-label={t('serverSidebar.addServer')}
            title={t('serverSidebar.addServer')}
            onClick={() => setCreateOpen(true)}
          >
            +
          </button>
        </div>
      </nav>
      {createOpen ? <CreateServerModal onClose={() => setCreateOpen(false)} /> : null}
      {menu ? (
        <DockContextMenu
          server={menu.server}
          x={menu.x}
          y={menu.y}
          showSettings={serverSettingsAccess(menu.server, userId).canOpen}
          exitMode={serverExitMode(menu.server, userId)}
          onSettings={() => void openSettings(menu.server)}
          onExit={() => openManage(menu.server)}
          onClose={() => setMenu(null)}
        />
      ) : null}
      {manage ? (
        <ServerExitDialog
          key={manage.server.id}
          mode={manage.mode}
          server={manage.server}
          onClose={() => setManage(null)}
          onExited={afterExit}
        />
      ) : null}
      {settingsServer ? (
        <ServerSettingsModal
          server={settingsServer}
          onClose={() => setSettingsServerId(null)}
          onSaved={(saved) => useServerStore.getState().updateServer(saved)}
          onRefreshData={() => onRefreshServerStructure(settingsServer.id)}
        />
      ) : null}
    </div>
  );
}
