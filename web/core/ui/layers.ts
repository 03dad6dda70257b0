// The open dialogs, menus and popovers, newest on top. Escape closes only the
// top one, and Tab stays inside the top one while it is modal; focus goes
// back where it was when a layer closes.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { surfaceAttribute, type SurfaceName } from './surfaces';

interface Layer {
  element: () => Element | null;
  /** Escape; a layer that may not close now (a request running) ignores it. */
  onEscape: () => void;
  modal: boolean;
}

const layers: Layer[] = [];

const focusableQuery = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
  '[contenteditable="true"]',
].join(',');

/** What Tab reaches inside the element, in document order: enabled and drawn. */
export function focusablesIn(root: HTMLElement): HTMLElement[] {
  const all = [...root.querySelectorAll<HTMLElement>(focusableQuery)].filter((element) => !element.closest('[inert], [hidden]'));
  // A page without layout (jsdom) draws nothing; every candidate counts there.
  if (root.getClientRects().length === 0) return all;
  return all.filter((element) => element.getClientRects().length > 0);
}

function keepTabInside(event: KeyboardEvent, root: HTMLElement) {
  event.preventDefault();
  const stops = focusablesIn(root);
  if (stops.length === 0) {
    root.focus();
    return;
  }
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0) : (at + (event.shiftKey ? -1 : 1) + stops.length) % stops.length;
  stops[next]!.focus();
}

function onKey(event: KeyboardEvent) {
  const top = layers[layers.length - 1];
  if (!top) return;
  if (event.key === 'Escape') {
    // A field that used Escape itself (closing its suggestions) keeps the layer.
    if (event.defaultPrevented) return;
    event.preventDefault();
    top.onEscape();
  } else if (event.key === 'Tab' && top.modal) {
    const root = top.element();
    if (root instanceof HTMLElement) keepTabInside(event, root);
  }
}

/** Focus that wandered out of a modal layer (a script, a click through to the page) goes back in. */
function onFocusIn(event: FocusEvent) {
  const top = layers[layers.length - 1];
  const root = top?.modal ? top.element() : null;
  if (!(root instanceof HTMLElement) || !(event.target instanceof Node) || root.contains(event.target)) return;
  (focusablesIn(root)[0] ?? root).focus();
}

function push(layer: Layer): () => void {
  if (layers.length === 0) {
    window.addEventListener('keydown', onKey);
    document.addEventListener('focusin', onFocusIn);
  }
  layers.push(layer);
  return () => {
    const at = layers.indexOf(layer);
    if (at >= 0) layers.splice(at, 1);
    if (layers.length === 0) {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('focusin', onFocusIn);
    }
  };
}

// Layers that closed lately, with the element each gave focus back to. A
// layer opened from inside one of them (the full profile from a member card's
// avatar) gives focus back where that one would have: its opener is gone.
const closedLately: Array<{ root: Element; opener: Element }> = [];
const closedKept = 4;

function handedOver(opener: Element): Element {
  let current = opener;
  for (let at = closedLately.length - 1; at >= 0 && !current.isConnected; at -= 1) {
    const closed = closedLately[at]!;
    if (closed.root.contains(current)) current = closed.opener;
  }
  return current;
}

interface LayerOptions {
  /** Which surface the layer is: its root is marked with the name while open. */
  surface: SurfaceName;
  modal: boolean;
  onEscape: () => void;
  /** Where focus goes on opening when nothing inside took it: the first stop by default. */
  initialFocus?: 'first' | 'none' | ((root: HTMLElement) => HTMLElement | null | undefined);
}

/**
 * Makes the element a layer while `open`: it takes focus on opening (unless
 * something inside already has it), answers Escape while on top, keeps Tab
 * inside when modal, and on closing gives focus back to the element that had
 * it before, if that is still on the page and focus was in the layer or lost.
 */
export function useLayer(open: boolean, ref: RefObject<Element | null>, { surface, modal, onEscape, initialFocus = 'first' }: LayerOptions): void {
  const escape = useRef(onEscape);
  // Read while rendering the opening, before anything inside can take focus.
  const [shownOpen, setShownOpen] = useState(false);
  const [opener, setOpener] = useState<Element | null>(null);
  if (shownOpen !== open) {
    setShownOpen(open);
    setOpener(open ? document.activeElement : null);
  }
  const openerNow = useRef<Element | null>(null);
  useLayoutEffect(() => {
    escape.current = onEscape;
    if (opener) openerNow.current = handedOver(opener);
    if (open) ref.current?.setAttribute(surfaceAttribute, surface);
  });

  useLayoutEffect(() => {
    if (!open) return undefined;
    const remove = push({ element: () => ref.current, onEscape: () => escape.current(), modal });
    const root = ref.current instanceof HTMLElement ? ref.current : null;
    if (root && initialFocus !== 'none' && !root.contains(document.activeElement)) {
      const first = typeof initialFocus === 'function' ? initialFocus(root) : focusablesIn(root)[0];
      (first ?? root).focus({ preventScroll: true });
    }
    return () => {
      remove();
      const before = openerNow.current;
      openerNow.current = null;
      if (root && before) {
        closedLately.push({ root, opener: before });
        if (closedLately.length > closedKept) closedLately.shift();
      }
      const active = document.activeElement;
      const lost = !active || active === document.body || (root !== null && root.contains(active));
      if (lost && before instanceof HTMLElement && before.isConnected && before !== document.body) before.focus({ preventScroll: true });
    };
  }, [open, ref, modal, initialFocus]);
}
