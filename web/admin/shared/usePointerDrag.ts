// The one drag protocol of the administration screens (channel layout, voice
// users, roles): pointer events with listeners on the window, never the
// browser's own drag and drop. A press becomes a drag once the pointer is at
// least `dragThresholdPx` away; a release drops, a move with no button held
// (a release the page never saw) or a blur cancels; the click a drag leaves
// behind is swallowed once.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';

/** Straight-line distance, inclusive: 6 starts a drag, 5 is still a click. */
const dragThresholdPx = 6;

export interface DragPoint {
  x: number;
  y: number;
}

export interface PointerDragOptions<T> {
  /** A class the body carries while a drag runs (it sets the grabbing cursor). */
  bodyClass?: string;
  /** While set, presses start nothing (a save is running, say). */
  disabled?: boolean;
  onStart?: (item: T) => void;
  /** A release during a drag. */
  onDrop: (item: T, point: DragPoint) => void;
  /** A drag that ended without a release: lost release, pointer cancel, window blur. */
  onCancel?: (item: T) => void;
}

interface PointerDrag<T> {
  /** The dragged item, or null. */
  dragging: T | null;
  /** Where the pointer is during a drag. */
  pointer: DragPoint | null;
  /** Call from `onPointerDown` of a draggable element. */
  press: (event: ReactPointerEvent, item: T) => void;
  /**
   * Call first in the click handler of every draggable element: while a drag
   * runs, and for the one click right after it, it stops the event and says so.
   */
  swallowClick: (event: { preventDefault(): void; stopPropagation(): void }) => boolean;
}

interface Press<T> {
  item: T;
  start: DragPoint;
  dragging: boolean;
}

export function usePointerDrag<T>(options: PointerDragOptions<T>): PointerDrag<T> {
  const [dragging, setDragging] = useState<T | null>(null);
  const [pointer, setPointer] = useState<DragPoint | null>(null);
  const pressRef = useRef<Press<T> | null>(null);
  const suppressRef = useRef(false);
  const suppressTimerRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  const detachRef = useRef<(() => void) | null>(null);
  const optionsRef = useRef(options);
  useEffect(() => {
    optionsRef.current = options;
  });

  const clearSuppressTimer = () => {
    if (suppressTimerRef.current !== null) clearTimeout(suppressTimerRef.current);
    suppressTimerRef.current = null;
  };

  // Ends a press or drag; with `dropAt` a drag drops there, otherwise it is cancelled.
  const finish = useCallback((dropAt: DragPoint | null) => {
    const current = pressRef.current;
    pressRef.current = null;
    detachRef.current?.();
    detachRef.current = null;
    if (!current?.dragging) return;
    const { bodyClass } = optionsRef.current;
    if (bodyClass) document.body.classList.remove(bodyClass);
    setDragging(null);
    setPointer(null);
    // The click of this release comes before any timer: it is swallowed, later ones are not.
    clearSuppressTimer();
    suppressTimerRef.current = setTimeout(() => {
      suppressRef.current = false;
      suppressTimerRef.current = null;
    }, 0);
    if (dropAt) optionsRef.current.onDrop(current.item, dropAt);
    else optionsRef.current.onCancel?.(current.item);
  }, []);

  const press = useCallback(
    (event: ReactPointerEvent, item: T) => {
      if (event.button !== 0 || optionsRef.current.disabled) return;
      finish(null);
      // Touch and pen pointers are captured by the pressed element, which would
      // hide every drop target from the pointer.
      if (event.pointerType !== 'mouse') {
        const target = event.target as Element & { releasePointerCapture?: (id: number) => void };
        if (target.hasPointerCapture?.(event.pointerId)) target.releasePointerCapture?.(event.pointerId);
      }
      pressRef.current = { item, start: { x: event.clientX, y: event.clientY }, dragging: false };

      const onMove = (move: PointerEvent) => {
        const current = pressRef.current;
        if (!current) return;
        const point = { x: move.clientX, y: move.clientY };
        if (current.dragging) {
          if (move.buttons === 0) {
            finish(null);
            return;
          }
          setPointer(point);
          return;
        }
        if (Math.hypot(point.x - current.start.x, point.y - current.start.y) < dragThresholdPx) return;
        current.dragging = true;
        clearSuppressTimer();
        suppressRef.current = true;
        const { bodyClass } = optionsRef.current;
        if (bodyClass) document.body.classList.add(bodyClass);
        setDragging(() => current.item);
        setPointer(point);
        move.preventDefault();
        optionsRef.current.onStart?.(current.item);
      };
      const onRelease = (release: MouseEvent) => finish({ x: release.clientX, y: release.clientY });
      const onCancel = () => finish(null);

      window.addEventListener('pointermove', onMove);
      window.addEventListener('pointerup', onRelease);
      // Both release events come; the second finds nothing left to do.
      window.addEventListener('mouseup', onRelease);
      window.addEventListener('pointercancel', onCancel);
      window.addEventListener('blur', onCancel);
      detachRef.current = () => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', onRelease);
        window.removeEventListener('mouseup', onRelease);
        window.removeEventListener('pointercancel', onCancel);
        window.removeEventListener('blur', onCancel);
      };
    },
    [finish],
  );

  const swallowClick = useCallback((event: { preventDefault(): void; stopPropagation(): void }) => {
    if (!pressRef.current?.dragging && !suppressRef.current) return false;
    event.preventDefault();
    event.stopPropagation();
    if (!pressRef.current?.dragging) suppressRef.current = false;
    return true;
  }, []);

  useEffect(
    () => () => {
      pressRef.current = null;
      detachRef.current?.();
      detachRef.current = null;
      clearSuppressTimer();
      suppressRef.current = false;
      const { bodyClass } = optionsRef.current;
      if (bodyClass) document.body.classList.remove(bodyClass);
    },
    [],
  );

  return { dragging, pointer, press, swallowClick };
}
