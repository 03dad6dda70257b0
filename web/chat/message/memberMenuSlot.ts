// The menu a message row opens on its author's avatar or name holds member
// actions, which the members subsystem (above chat) owns; the workspace puts
// that menu into this slot. Without one, the row opens no menu.
import { createContext, type ReactNode } from 'react';
import type { Message } from '../../core/records';

interface MessageMemberMenuProps {
  message: Message;
  channelServerId?: string | null;
  /** The pointer's position in the viewport. */
  menu: { x: number; y: number };
  onClose: () => void;
}

/** Draws the menu for a row; null leaves the row without one. */
export type MessageMemberMenu = (props: MessageMemberMenuProps) => ReactNode;

export const MessageMemberMenuSlot = createContext<MessageMemberMenu | null>(null);
