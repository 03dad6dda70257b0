// The top of the channel sidebar: the server's banner, icon and name, and the
// trigger of the server menu.
import { ChevronDown, CirclePlus, FolderPlus, LogOut, Settings, Trash2, UserPlus } from 'lucide-react';
import type { RefObject } from 'react';
import { isolateText, labelText, serverInitials } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Initials } from '../../core/ui/Initials';
import type { Server } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { MenuItems, type MenuItemLook } from './MenuItems';
import { serverMenuEntries, type ServerMenuAction, type SidebarAccess } from './sidebarAccess';

interface ServerHeaderProps {
  server: Server;
  access: SidebarAccess;
  menuOpen: boolean;
  menuRef: RefObject<HTMLDivElement | null>;
  onToggleMenu: (open: boolean) => void;
  onChoose: (action: ServerMenuAction) => void;
}

export function ServerHeader({ server, access, menuOpen, menuRef, onToggleMenu, onChoose }: ServerHeaderProps) {
  const { t } = useI18n();
  const look = (action: ServerMenuAction): MenuItemLook => {
    switch (action) {
      case 'settings':
        return { label: t('channelSidebar.serverMenu.settings'), icon: Settings };
      case 'invite':
        return { label: t('channelSidebar.serverMenu.invite'), icon: UserPlus };
      case 'createChannel':
        return { label: t('channelSidebar.serverMenu.createChannel'), icon: CirclePlus };
      case 'createCategory':
        return { label: t('channelSidebar.serverMenu.createCategory'), icon: FolderPlus };
      case 'deleteServer':
        return { label: t('channelSidebar.serverMenu.deleteServer'), icon: Trash2, danger: true };
      case 'leaveServer':
        return { label: t('channelSidebar.serverMenu.leaveServer'), icon: LogOut, danger: true };
    }
  };

  return (
    <div className={`channel-server-shell${menuOpen ? ' is-open' : ''}`}>
      <div className={`channel-server-hero${server.backgroundUrl ? ' has-image' : ''}`}>
        {server.backgroundUrl ? (
          <img className="channel-server-hero-image" src={server.backgroundUrl} alt={t('channelSidebar.backgroundAlt', { name: isolateText(server.name) })} draggable={false} />
        ) : null}
        <span className="channel-server-hero-overlay" aria-hidden="true" />
        <button
          type="button"
          className="channel-server-trigger"
          title={labelText(server.name)}
          aria-label={t('channelSidebar.serverMenuAria', { name: isolateText(server.name) })}
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          // The window's outside-press listener must not see this press: the click after it toggles.
          onMouseDown={(event) => event.stopPropagation()}
          onClick={() => onToggleMenu(!menuOpen)}
          onContextMenu={(event) => {
            event.preventDefault();
            onToggleMenu(true);
          }}
        >
          <span className="channel-server-trigger-row">
            <span className="channel-server-identity">
              <span className="channel-server-avatar">
                {server.iconUrl ? <img src={server.iconUrl} alt="" draggable={false} /> : <Initials text={serverInitials(server.name)} />}
              </span>
              <Label className="channel-server-name" text={server.name} />
            </span>
            <ChevronDown className={`channel-server-chevron${menuOpen ? ' is-open' : ''}`} size={18} aria-hidden="true" />
          </span>
        </button>
      </div>
      {menuOpen ? (
        <div ref={menuRef} className="channel-context-menu channel-server-menu dock-shell" role="menu" aria-label={labelText(server.name)}>
          <MenuItems entries={serverMenuEntries(access)} look={look} onChoose={onChoose} />
        </div>
      ) : null}
    </div>
  );
}
