// The one frame of every modal dialog: a backdrop on the body (no transformed
// or clipping ancestor can hold it), a shell whose clicks stay inside, and
// the keyboard of a modal: focus moves in when it opens, Tab stays inside,
// Escape closes the topmost dialog only, and focus goes back where it was.
import { useId, useRef } from 'react';
import type { FormEvent, ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLayer } from './layers';
import type { SurfaceName } from './surfaces';

interface ModalFrameProps {
  /** Which dialog this is, by its surface name. */
  surface: SurfaceName;
  /** Extra classes of the shell, after `modal-shell`. */
  className?: string;
  /** Extra classes of the backdrop, after `modal-backdrop`. */
  backdropClassName?: string;
  /** Drops the base classes, for a layer with a look of its own (the image preview). */
  bare?: boolean;
  /** With a title the frame draws the usual header (kicker, title, body line) and is named by it. */
  kicker?: ReactNode;
  title?: ReactNode;
  body?: ReactNode;
  /** The dialog's name when it draws its own header: a text, or the id of the element that says it. */
  label?: string;
  labelledBy?: string;
  /** Escape and a click on the backdrop; omitted, only the dialog's own buttons close it. */
  onClose?: () => void;
  /** Off, the backdrop does not close the dialog (Escape still does). */
  closeOnBackdrop?: boolean;
  /** While false (a request running), neither Escape nor the backdrop closes it. */
  closable?: boolean;
  /** Makes the shell a form with this submit handler. */
  onSubmit?: (event: FormEvent<HTMLFormElement>) => void;
  children?: ReactNode;
}

export function ModalFrame({
  surface,
  className,
  backdropClassName,
  bare = false,
  kicker,
  title,
  body,
  label,
  labelledBy,
  onClose,
  closeOnBackdrop = true,
  closable = true,
  onSubmit,
  children,
}: ModalFrameProps) {
  const titleId = useId();
  const shell = useRef<HTMLElement | null>(null);
  // A press that began inside the shell (selecting text, say) and ended on the
  // backdrop is no click on the backdrop.
  const pressedInside = useRef(false);
  useLayer(true, shell, {
    surface,
    modal: true,
    onEscape: () => {
      if (closable) onClose?.();
    },
  });

  const shellClass = [bare ? '' : 'modal-shell', className ?? ''].filter(Boolean).join(' ');
  const backdropClass = [bare ? '' : 'modal-backdrop', backdropClassName ?? ''].filter(Boolean).join(' ');
  const named = title !== undefined && title !== null ? { 'aria-labelledby': titleId } : labelledBy ? { 'aria-labelledby': labelledBy } : { 'aria-label': label };
  const content = (
    <>
      {title !== undefined && title !== null ? (
        <header className="modal-header">
          {kicker ? <span className="section-kicker">{kicker}</span> : null}
          <h2 id={titleId}>{title}</h2>
          {body ? <p>{body}</p> : null}
        </header>
      ) : null}
      {children}
    </>
  );
  const shellProps = { className: shellClass, role: 'dialog', 'aria-modal': true, tabIndex: -1, ...named } as const;

  return createPortal(
    <div
      className={backdropClass}
      onMouseDown={(event) => {
        pressedInside.current = event.target !== event.currentTarget;
      }}
      onClick={(event) => {
        const fromBackdrop = !pressedInside.current && event.target === event.currentTarget;
        pressedInside.current = false;
        if (fromBackdrop && closeOnBackdrop && closable) onClose?.();
      }}
    >
      {onSubmit ? (
        <form ref={(element) => void (shell.current = element)} {...shellProps} onSubmit={onSubmit}>
          {content}
        </form>
      ) : (
        <div ref={(element) => void (shell.current = element)} {...shellProps}>
          {content}
        </div>
      )}
    </div>,
    document.body,
  );
}
