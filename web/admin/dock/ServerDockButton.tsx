import type { MouseEvent as ReactMouseEvent } from 'react';
import { labelText, serverInitials } from '../../core/format';
import { Initials } from '../../core/ui/Initials';
import type { Server } from '../../core/records';

interface ServerDockButtonProps {
  server: Server;
  active: boolean;
  contextOpen: boolean;
  onSelect: () => void;
  onContextMenu: (event: ReactMouseEvent) => void;
}

export function ServerDockButton({ server, active, contextOpen, onSelect, onContextMenu }: ServerDockButtonProps) {
  const name = labelText(server.name);
  const classes = ['server-dock-button'];
  if (active) classes.push('is-active');
  if (contextOpen) classes.push('is-context-open');
  return (
    <button
      type="button"
      className={classes.join(' ')}
      aria-label={name}
      aria-pressed={active}
      title={name}
      onClick={onSelect}
      onContextMenu={onContextMenu}
    >
      <span className="server-dock-avatar">
        {server.iconUrl ? <img src={server.iconUrl} alt={name} draggable={false} /> : <Initials className="server-dock-initials" text={serverInitials(server.name)} />}
      </span>
      <span className="server-dock-indicator" aria-hidden="true" />
    </button>
  );
}
