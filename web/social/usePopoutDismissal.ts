import { useEffect, useEffectEvent } from 'react';

/**
 * While `active`, calls `dismiss` on a mouse press outside the card, Escape, a
 * window resize or a scroll anywhere in the page (capture phase, so nested
 * containers count). Scrolls inside the card itself do not count: its body and
 * its note field scroll when their content is long.
 */
export function usePopoutDismissal(active: boolean, card: HTMLElement | null, dismiss: () => void): void {
  const onDismiss = useEffectEvent(dismiss);
  const inside = useEffectEvent((target: EventTarget | null) => card !== null && target instanceof Node && card.contains(target));

  useEffect(() => {
    if (!active) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!inside(event.target)) onDismiss();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onDismiss();
    };
    const onResize = () => onDismiss();
    const onScroll = (event: Event) => {
      if (!inside(event.target)) onDismiss();
    };
    window.addEventListener('mousedown', onMouseDown);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', onResize);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('mousedown', onMouseDown);
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [active]);
}
