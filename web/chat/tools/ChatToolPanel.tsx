// The frame both side panels share: header with kicker, title and counter,
// the close button, then a scrolling body.
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { surfaceProps, type SurfaceName } from '../../core/ui/surfaces';
import './tools.css';

interface ChatToolPanelProps {
  surface: SurfaceName;
  className: string;
  label: string;
  kicker: string;
  title: string;
  counter: string;
  closeLabel: string;
  onClose: () => void;
  /** Fixed content between the header and the list (the author filter). */
  toolbar?: ReactNode;
  children: ReactNode;
}

export function ChatToolPanel({ surface, className, label, kicker, title, counter, closeLabel, onClose, toolbar, children }: ChatToolPanelProps) {
  return (
    <aside
      className={`dock-shell chat-tool-panel ${className}`}
      aria-label={label}
      {...surfaceProps(surface)}
      // Presses inside the panel stay inside it (the list behind must not react).
      onMouseDown={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
    >
      <div className="chat-tool-panel-header">
        <div className="chat-tool-panel-heading">
          <span className="section-kicker">{kicker}</span>
          <strong className="chat-tool-panel-title">{title}</strong>
          <span className="chat-tool-panel-counter">{counter}</span>
        </div>
        <button type="button" className="ghost-button-inline is-chat-action" aria-label={closeLabel} onClick={onClose}>
          <X size={15} aria-hidden="true" />
        </button>
      </div>
      {toolbar}
      <div className="chat-tool-panel-body">{children}</div>
    </aside>
  );
}

export function ChatToolState({ icon, title, text }: { icon?: ReactNode; title?: string; text: string }) {
  return (
    <div className="chat-tool-state">
      {icon}
      {title ? <strong className="chat-tool-state-title">{title}</strong> : null}
      <span>{text}</span>
    </div>
  );
}
