// The entries of a sidebar menu: buttons with a label and a 16-pixel icon,
// and separators between groups.
import type { LucideIcon } from 'lucide-react';
import type { MenuEntry } from './sidebarAccess';

export interface MenuItemLook {
  label: string;
  icon: LucideIcon;
  danger?: boolean;
}

interface MenuItemsProps<A extends string> {
  entries: MenuEntry<A>[];
  look: (action: A) => MenuItemLook;
  onChoose: (action: A) => void;
}

export function MenuItems<A extends string>({ entries, look, onChoose }: MenuItemsProps<A>) {
  return entries.map((entry, index) => {
    if (entry.kind === 'separator') return <span key={`separator-${index}`} className="channel-context-separator" role="separator" />;
    const { label, icon: Icon, danger } = look(entry.action);
    return (
      <button
        key={entry.action}
        type="button"
        role="menuitem"
        className={`channel-context-item channel-context-item-with-icon${danger ? ' is-danger' : ''}`}
        disabled={entry.disabled}
        onClick={() => onChoose(entry.action)}
      >
        <Icon className="channel-context-item-icon" size={16} aria-hidden="true" />
        <span className="channel-context-item-label">{label}</span>
      </button>
    );
  });
}
