// The keyboard of a message list: the whole list is one Tab stop. Tab into it
// lands on one message (the last one focused, else the newest on screen); the
// arrows move between messages, Home and End to the first and last; Tab goes
// on through the focused message's own controls (its author, links,
// reactions, action bar) and then out of the list; Escape goes to the
// composer. The rows keep their controls as they are: the list decides where
// Tab goes while focus is inside it, and a Tab that enters from outside is
// turned to the message.
//
// Native listeners on the list's element: React's events would bring in the
// keys of the picker and the report dialog too, which are drawn on the body
// but belong to a row's tree.
import { useEffect, type RefObject } from 'react';
import { focusablesIn } from '../../core/ui/layers';

const rowSelector = '[data-message-id]';
const typingSelector = 'input, textarea, select, [contenteditable="true"]';

// Whether the focus now moving came from a Tab press: the browser moves it
// while the key is down. Any other key, a key going up or a press of the
// pointer ends it; the timer is only a fallback, since a busy page may run
// timers after the next key.
let tabbing = false;
let tabListeners = 0;
function onKeyDownAnywhere(event: KeyboardEvent) {
  tabbing = event.key === 'Tab';
  if (tabbing)
    setTimeout(() => {
      tabbing = false;
    }, 0);
}
function endTabbing() {
  tabbing = false;
}
const endsTabbing = ['keyup', 'pointerdown'] as const;

function listenForTab(): () => void {
  if (tabListeners++ === 0) {
    window.addEventListener('keydown', onKeyDownAnywhere, true);
    for (const type of endsTabbing) window.addEventListener(type, endTabbing, true);
  }
  return () => {
    if (--tabListeners === 0) {
      window.removeEventListener('keydown', onKeyDownAnywhere, true);
      for (const type of endsTabbing) window.removeEventListener(type, endTabbing, true);
    }
  };
}

/** The row's position in the list, from the slot the window mounted it in. */
function indexOf(row: Element): number {
  const slot = row.closest<HTMLElement>('[data-index]');
  return slot ? Number(slot.dataset.index) : -1;
}

function rowAt(list: HTMLElement, index: number): HTMLElement | null {
  return list.querySelector<HTMLElement>(`[data-index="${index}"] ${rowSelector}`);
}

function isOnScreen(list: HTMLElement, row: HTMLElement): boolean {
  const view = list.getBoundingClientRect();
  const box = row.getBoundingClientRect();
  return box.bottom > view.top && box.top < view.bottom;
}

function show(row: HTMLElement) {
  row.focus({ preventScroll: true });
  row.scrollIntoView({ block: 'nearest' });
}

/** The first stop after the list (`forward`) or the last one before it, on the whole page. */
function stopBeside(list: HTMLElement, forward: boolean): HTMLElement | null {
  const stops = focusablesIn(document.body).filter((element) => !list.contains(element));
  const after = (element: HTMLElement) => (list.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  return forward ? (stops.find(after) ?? null) : (stops.filter((element) => !after(element)).pop() ?? null);
}

/** The composer of the panel the list is in. */
function composerBeside(list: HTMLElement): HTMLElement | null {
  for (let element = list.parentElement; element; element = element.parentElement) {
    const composer = element.querySelector<HTMLElement>('.composer-input');
    if (composer) return composer;
  }
  return null;
}

/**
 * A message jumped to from a place that closed on the way (a search hit, a
 * pin) takes the focus that place had, in the list's roving focus, so the
 * keys go on from it; focus that is somewhere still stays there.
 */
export function focusJumpedMessage(list: HTMLElement | null, messageId: string): void {
  const active = document.activeElement;
  if (!list || (active && active !== document.body)) return;
  list.querySelector<HTMLElement>(`${rowSelector}[data-message-id="${CSS.escape(messageId)}"]`)?.focus({ preventScroll: true });
}

interface MessageListKeysOptions {
  /** Messages in the list, mounted or not. */
  count: number;
  /** Brings a row that is not mounted into the window. */
  scrollToIndex: (index: number) => void;
}

export function useMessageListKeys(container: RefObject<HTMLElement | null>, { count, scrollToIndex }: MessageListKeysOptions): void {
  const mounted = count > 0;
  useEffect(() => {
    const list = container.current;
    if (!list || !mounted) return undefined;
    let lastId: string | null = null;
    let pending = 0;
    const total = () => Number(list.dataset.messageCount ?? 0);

    const rowOf = (target: EventTarget | null) => (target instanceof Element ? target.closest<HTMLElement>(rowSelector) : null);
    const entryRow = (): HTMLElement | null => {
      const last = lastId ? list.querySelector<HTMLElement>(`${rowSelector}[data-message-id="${CSS.escape(lastId)}"]`) : null;
      if (last && isOnScreen(list, last)) return last;
      const shown = [...list.querySelectorAll<HTMLElement>(rowSelector)].filter((row) => isOnScreen(list, row));
      return shown.pop() ?? last;
    };

    const moveTo = (index: number) => {
      const target = Math.max(0, Math.min(total() - 1, index));
      cancelAnimationFrame(pending);
      const row = rowAt(list, target);
      if (row) {
        show(row);
        return;
      }
      // Not mounted: the window brings it in, and it takes focus once drawn.
      scrollToIndex(target);
      let frames = 0;
      const retry = () => {
        const drawn = rowAt(list, target);
        if (drawn) show(drawn);
        else if (++frames < 10) pending = requestAnimationFrame(retry);
      };
      pending = requestAnimationFrame(retry);
    };

    const tab = (event: KeyboardEvent, target: HTMLElement, row: HTMLElement | null) => {
      const leave = () => stopBeside(list, !event.shiftKey);
      let next: HTMLElement | null;
      // The list itself holds focus only after its focused row went: Tab goes on to a message.
      if (!row) next = target === list && !event.shiftKey ? (entryRow() ?? leave()) : leave();
      else {
        const stops = focusablesIn(row);
        const at = target === row ? -1 : stops.indexOf(target);
        if (event.shiftKey) next = target === row ? leave() : at > 0 ? stops[at - 1]! : row;
        else next = stops[at + 1] ?? leave();
      }
      event.preventDefault();
      next?.focus();
    };

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      const target = event.target instanceof HTMLElement ? event.target : null;
      if (!target || !list.contains(target)) return;
      const row = rowOf(target);
      if (event.key === 'Tab') {
        tab(event, target, row);
        return;
      }
      if (target.closest(typingSelector)) return;
      if (event.key === 'Escape' && row) {
        const composer = composerBeside(list);
        if (!composer) return;
        event.preventDefault();
        composer.focus();
        return;
      }
      if (target === list && event.key in { ArrowUp: 1, ArrowDown: 1, Home: 1, End: 1 }) {
        event.preventDefault();
        if (event.key === 'Home' || event.key === 'End') moveTo(event.key === 'Home' ? 0 : total() - 1);
        else {
          const entry = entryRow();
          if (entry) show(entry);
        }
        return;
      }
      if (!row || target !== row) return;
      const index = indexOf(row);
      const moves: Record<string, number> = { ArrowUp: index - 1, ArrowDown: index + 1, Home: 0, End: total() - 1 };
      if (!(event.key in moves) || index < 0) return;
      event.preventDefault();
      moveTo(moves[event.key]!);
    };

    // A focused row the view scrolled far away unmounts, and the browser puts
    // focus on the page: the list takes it, so the keys go on from here.
    let held: Element | null = null;
    const removals = new MutationObserver(() => {
      if (!held || held.isConnected) return;
      const active = document.activeElement;
      if (active && active !== document.body) held = null;
      else list.focus({ preventScroll: true });
    });
    const hold = (element: Element | null) => {
      if (element === held) return;
      held = element;
      if (element) removals.observe(list, { childList: true, subtree: true });
      else removals.disconnect();
    };
    const onFocusOut = (event: FocusEvent) => {
      const to = event.relatedTarget instanceof Node ? event.relatedTarget : null;
      if (to && !list.contains(to)) hold(null);
    };
    const onPointerDown = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !list.contains(event.target)) hold(null);
    };

    const onFocusIn = (event: FocusEvent) => {
      hold(event.target instanceof Element ? event.target : null);
      const row = rowOf(event.target);
      if (row) lastId = row.dataset.messageId ?? null;
      const from = event.relatedTarget instanceof Node ? event.relatedTarget : null;
      const entered = !from || !list.contains(from);
      // A click, or focus given back by a closing dialog, stays where it went.
      if (!tabbing || !entered) return;
      const entry = entryRow();
      if (entry && entry !== event.target) show(entry);
    };

    list.addEventListener('keydown', onKeyDown);
    list.addEventListener('focusin', onFocusIn);
    list.addEventListener('focusout', onFocusOut);
    document.addEventListener('pointerdown', onPointerDown, true);
    const stopListening = listenForTab();
    return () => {
      cancelAnimationFrame(pending);
      removals.disconnect();
      list.removeEventListener('keydown', onKeyDown);
      list.removeEventListener('focusin', onFocusIn);
      list.removeEventListener('focusout', onFocusOut);
      document.removeEventListener('pointerdown', onPointerDown, true);
      stopListening();
    };
  }, [container, mounted, scrollToIndex]);
}

/**
 * The list element's part: a log a screen reader can find by its name, and
 * the one Tab stop. Rows mount and unmount as the view scrolls, so the log
 * itself stays silent; new messages are read through the announcer.
 */
export function messageLogProps(label: string) {
  return { role: 'log', 'aria-label': label, 'aria-live': 'off', tabIndex: 0 } as const;
}
