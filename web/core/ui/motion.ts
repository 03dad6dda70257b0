// Whether the user asked the system for less motion; read at each use, so a
// change of the setting counts from the next scroll on.
function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** How a scroll the app starts moves: smoothly, or in one jump under reduced motion. */
export function scrollMotion(): 'smooth' | 'auto' {
  return prefersReducedMotion() ? 'auto' : 'smooth';
}
