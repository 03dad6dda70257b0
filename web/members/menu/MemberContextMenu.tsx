// Stands in for the member context menu until the members screens are built:
// a small layer at the pointer naming the member, closed by Escape, a click
// outside, a scroll or a resize.
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import type { Message } from '../../core/records';

export interface MemberContextMenuProps {
  message: Message;
  channelServerId?: string | null;
  menu: { x: number; y: number };
  onClose: () => void;
}

const edge = 12;

export function MemberContextMenu({ message, menu, onClose }: MemberContextMenuProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const onDown = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('mousedown', onDown);
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', onClose);
    window.addEventListener('scroll', onClose, true);
    return () => {
      window.removeEventListener('mousedown', onDown);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', onClose);
      window.removeEventListener('scroll', onClose, true);
    };
  }, [onClose]);
  const left = Math.max(edge, Math.min(menu.x, window.innerWidth - 220 - edge));
  const top = Math.max(edge, Math.min(menu.y, window.innerHeight - 80 - edge));
  return createPortal(
    <div ref={ref} className="member-context-menu stand-in" role="menu" style={{ position: 'fixed', left, top }}>
      <strong>{message.authorDisplayName}</strong>
    </div>,
    document.body,
  );
}
