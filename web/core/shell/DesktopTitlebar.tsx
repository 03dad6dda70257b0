import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { isDesktopRuntime, withCurrentWindow } from '../bridge';
import { useI18n } from '../i18n';
import { BrandMark } from './BrandMark';

/** How far the pointer must travel, along either axis, before a press becomes a window drag. */
const dragThresholdPx = 4;

/** Reads the window's maximised state; a failed read keeps the last known one. */
function readMaximized(apply: (value: boolean) => void): void {
  withCurrentWindow((appWindow) => appWindow.isMaximized().then(apply, () => undefined));
}

interface Point {
  x: number;
  y: number;
}

/** The frameless window's own title bar: mark and name, a drag area and the window buttons. */
export function DesktopTitlebar() {
  const { t } = useI18n();
  const desktop = isDesktopRuntime();
  const [maximized, setMaximized] = useState(false);
  const dragStart = useRef<Point | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (!desktop) return undefined;
    let current = true;
    let remove: (() => void) | null = null;
    const apply = (value: boolean) => {
      if (current) setMaximized(value);
    };
    readMaximized(apply);
    withCurrentWindow((appWindow) =>
      appWindow
        .onResized(() => {
          if (current) readMaximized(apply);
        })
        .then(
          (remover) => {
            if (current) remove = remover;
            else remover();
          },
          () => undefined,
        ),
    );
    return () => {
      current = false;
      mounted.current = false;
      remove?.();
    };
  }, [desktop]);

  const toggleMaximize = () =>
    withCurrentWindow((appWindow) =>
      appWindow.toggleMaximize().then(
        () =>
          readMaximized((value) => {
            if (mounted.current) setMaximized(value);
          }),
        () => undefined,
      ),
    );

  const dragHandlers = desktop
    ? {
        onMouseDown: (event: MouseEvent) => {
          dragStart.current = event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
        },
        onMouseMove: (event: MouseEvent) => {
          const start = dragStart.current;
          if (!start || event.buttons !== 1) return;
          if (Math.abs(event.clientX - start.x) < dragThresholdPx && Math.abs(event.clientY - start.y) < dragThresholdPx) return;
          dragStart.current = null;
          event.preventDefault();
          withCurrentWindow((appWindow) => appWindow.startDragging().catch(() => undefined));
        },
        onMouseUp: () => {
          dragStart.current = null;
        },
        onMouseLeave: () => {
          dragStart.current = null;
        },
        onDoubleClick: (event: MouseEvent) => {
          dragStart.current = null;
          event.preventDefault();
          void toggleMaximize();
        },
      }
    : {};

  return (
    <header className="desktop-titlebar">
      <div className="desktop-titlebar-brand" {...dragHandlers}>
        <BrandMark className="desktop-titlebar-mark" />
        <span className="desktop-titlebar-copy">
          <strong>Quorvel</strong>
        </span>
      </div>
      <div className="desktop-titlebar-drag" {...dragHandlers} />
      {desktop ? (
        <div className="desktop-titlebar-controls">
          <button
            type="button"
            className="desktop-titlebar-control"
            aria-label={t('app.window.minimize')}
            onClick={() => withCurrentWindow((appWindow) => appWindow.minimize().catch(() => undefined))}
          >
            <span className="desktop-titlebar-glyph is-minimize" aria-hidden="true" />
          </button>
          <button
            type="button"
            className="desktop-titlebar-control"
            aria-label={t(maximized ? 'app.window.restore' : 'app.window.maximize')}
            onClick={() => void toggleMaximize()}
          >
            <span className={`desktop-titlebar-glyph ${maximized ? 'is-restore' : 'is-maximize'}`} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="desktop-titlebar-control is-close"
            aria-label={t('app.window.close')}
            onClick={() => withCurrentWindow((appWindow) => appWindow.close().catch(() => undefined))}
          >
            <span className="desktop-titlebar-glyph is-close" aria-hidden="true" />
          </button>
        </div>
      ) : null}
    </header>
  );
}
