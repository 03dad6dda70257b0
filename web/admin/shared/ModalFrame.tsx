// The dialog frame of the administration screens: a backdrop whose click
// closes the dialog, a shell whose clicks stay inside, and the header with its
// kicker, title and body line. It renders into the body, so no transformed or
// blurred ancestor can clip or shift the fixed backdrop.
import { useId, useRef } from 'react';
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface ModalFrameProps {
  /** Extra classes of the shell, after `modal-shell`. */
  className?: string;
  kicker: ReactNode;
  title: ReactNode;
  body?: ReactNode;
  /** A backdrop click; omitted, the backdrop does not close the dialog. */
  onBackdropClose?: () => void;
  children?: ReactNode;
}

export function ModalFrame({ className, kicker, title, body, onBackdropClose, children }: ModalFrameProps) {
  const titleId = useId();
  // A press that began inside the shell (selecting text, say) and ended on the
  // backdrop is no click on the backdrop.
  const pressedBackdrop = useRef(false);
  return createPortal(
    <div
      className="modal-backdrop"
      onMouseDown={(event) => {
        pressedBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        const fromBackdrop = pressedBackdrop.current && event.target === event.currentTarget;
        pressedBackdrop.current = false;
        if (fromBackdrop) onBackdropClose?.();
      }}
    >
      <div className={className ? `modal-shell ${className}` : 'modal-shell'} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="modal-header">
          <span className="section-kicker">{kicker}</span>
          <h2 id={titleId}>{title}</h2>
          {body ? <p>{body}</p> : null}
        </header>
        {children}
      </div>
    </div>,
    document.body,
  );
}
