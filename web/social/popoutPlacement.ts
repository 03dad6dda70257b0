// Where the member popout goes: beside the element that opened it, inside the window.

/** The size assumed until the card has been measured. */
const memberPopoutWidth = 340;
const memberPopoutHeight = 440;
/** The least distance between the card and each window edge. */
const memberPopoutMargin = 16;
/** How far above the anchor's top the card's top sits. */
const memberPopoutRaise = 24;
/** The sideways gap between the anchor and the card. */
const memberPopoutGap = 18;

export interface Size {
  width: number;
  height: number;
}

export const defaultPopoutSize: Size = { width: memberPopoutWidth, height: memberPopoutHeight };

/** The value kept between the bounds; when they cross, the lower bound wins. */
export function clampBetween(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

interface PopoutAnchor {
  top: number;
  left: number;
  right: number;
}

/** The card's fixed position: right of the anchor when it fits there, else left of it. */
export function placeMemberPopout(anchor: PopoutAnchor, card: Size, viewport: Size): { top: number; left: number } {
  const margin = memberPopoutMargin;
  const maxTop = Math.max(margin, viewport.height - card.height - margin);
  const maxLeft = Math.max(margin, viewport.width - card.width - margin);
  const top = clampBetween(anchor.top - memberPopoutRaise, margin, maxTop);
  const rightSpot = anchor.right + memberPopoutGap;
  if (rightSpot + card.width + margin <= viewport.width) return { top, left: rightSpot };
  return { top, left: clampBetween(anchor.left - card.width - memberPopoutGap, margin, maxLeft) };
}
