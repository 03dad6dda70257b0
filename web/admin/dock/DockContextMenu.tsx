// The menu of a server in the dock: settings when any settings tab is open to
// the user, then delete for the owner or leave for everyone else.
import { useRef } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../core/i18n';
import type { Server } from '../../core/records';
import { useFloatingDismiss } from '../../core/ui/useFloatingDismiss';
import { labelText } from '../../core/format';

/** The menu's size the placement keeps clear of the window's right and bottom edges. */
const dockMenuReserve = { width: 212, height: 96 } as const;

/** Top-left corner of the menu for a press at (x, y) in a window of the given size. */
export function dockMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  return { x: Math.min(x, windowWidth - dockMenuReserve.width), y: Math.min(y, windowHeight - dockMenuReserve.height) };
}

interface DockContextMenuProps {
  server: Server;
  x: number;
  y: number;
  showSettings: boolean;
  exitMode: 'delete' | 'leave';
  onSettings: () => void;
  onExit: () => void;
  onClose: () => void;
}

export function DockContextMenu({ server, x, y, showSettings, exitMode, onSettings, onExit, onClose }: DockContextMenuProps) {
  const { t } = useI18n();
  const menuRef = useRef<HTMLDivElement>(null);
  useFloatingDismiss(true, { surface: 'dock-menu', ref: menuRef, onDismiss: onClose, closeOnBlur: true });
  return createPortal(
    <div
      ref={menuRef}
      className="channel-context-menu dock-shell"
      role="menu"
      aria-label={labelText(server.name)}
      style={{ left: x, top: y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {showSettings ? (
        <button type="button" role="menuitem" className="channel-context-item" onClick={onSettings}>
          {t('serverSidebar.menu.settings')}
        </button>
      ) : null}
      <button type="button" role="menuitem" className="channel-context-item is-danger" onClick={onExit}>
        {t(exitMode === 'delete' ? 'serverSidebar.menu.delete' : 'serverSidebar.menu.leave')}
      </button>
    </div>,
    document.body,
  );
}
