// A side submenu of a person's menu (their roles, an invite to a server): its
// item, then a panel headed by the person's name and a hint. Whether it is
// open is its own state; the item says it and the panel shows by it alone.
import type { ReactNode } from 'react';
import type { UserLabel } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { useSubmenu } from '../../core/ui/useSubmenu';
import type { SubmenuSide } from './menuPlacement';
import '../memberContext.css';

interface MenuSubmenuProps {
  side: SubmenuSide;
  label: string;
  name: UserLabel;
  help: string;
  children: ReactNode;
}

export function MenuSubmenu({ side, label, name, help, children }: MenuSubmenuProps) {
  const submenu = useSubmenu();
  return (
    <div className={`member-context-manage ${side}`} {...submenu.container}>
      <button type="button" className="member-context-item" {...submenu.trigger}>
        <span>{label}</span>
        <span className="member-context-item-arrow" aria-hidden="true">
          ›
        </span>
      </button>
      <div className={`member-role-submenu ${side}`} aria-label={label} {...submenu.menu}>
        <div className="member-role-submenu-header">
          <strong>
            <Label text={name} />
          </strong>
          <span>{help}</span>
        </div>
        <div className="member-role-submenu-list">{children}</div>
      </div>
    </div>
  );
}
