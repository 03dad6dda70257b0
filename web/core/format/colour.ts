// Role colours come from other people and end up in inline styles, where any
// text other than a plain colour could load images or stack gradients.

const hexColour = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** A `#RGB` or `#RRGGBB` colour, in its six-digit form so an alpha can follow; null for anything else. */
export function safeColour(value: string | null | undefined): string | null {
  if (!value || !hexColour.test(value)) return null;
  if (value.length === 7) return value;
  const [, r, g, b] = value;
  return `#${r}${r}${g}${g}${b}${b}`;
}
