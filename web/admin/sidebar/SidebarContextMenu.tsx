// The floating menu of a row, a category or a drop slot: at the given point,
// in the body, so no ancestor with a backdrop filter can move or clip it.
import type { ReactNode, RefObject } from 'react';
import { createPortal } from 'react-dom';
import type { UserLabel } from '../../core/records';
import { isolateText } from '../../core/format';

interface SidebarContextMenuProps {
  menuRef: RefObject<HTMLDivElement | null>;
  className?: string;
  x: number;
  y: number;
  label: UserLabel;
  children: ReactNode;
}

export function SidebarContextMenu({ menuRef, className, x, y, label, children }: SidebarContextMenuProps) {
  return createPortal(
    <div
      ref={menuRef}
      className={className ? `channel-context-menu dock-shell ${className}` : 'channel-context-menu dock-shell'}
      role="menu"
      aria-label={isolateText(label)}
      style={{ left: x, top: y }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {children}
    </div>,
    document.body,
  );
}
