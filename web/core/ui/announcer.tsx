// The polite live region of the page, on it from the first render, and the
// one way to speak through it. A screen reader only reads what changes in a
// region it already knew, so the region never comes and goes; each text is
// written straight into it (no render of anything) and only the last few
// stay, so it never grows into a second history.
import { useEffect, useRef } from 'react';

/** Announcements kept in the region; older ones are dropped as new ones come. */
const keptAnnouncements = 3;
/** The longest text read out; the rest is cut. */
export const announcementLength = 200;

let region: HTMLElement | null = null;

/** The text as it is read: on one line, cut by characters (never inside an emoji). */
function announcementText(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const characters = Array.from(flat);
  return characters.length <= announcementLength ? flat : `${characters.slice(0, announcementLength - 1).join('')}…`;
}

/** Reads the text out politely; nothing happens before the region is on the page. */
export function announce(text: string): void {
  const shown = announcementText(text);
  if (!region || !shown) return;
  const line = document.createElement('p');
  line.textContent = shown;
  region.append(line);
  while (region.childElementCount > keptAnnouncements) region.firstElementChild?.remove();
}

/** Empties the region, so nothing said to one user stays on the page for the next. */
export function clearAnnouncements(): void {
  region?.replaceChildren();
}

export function LiveAnnouncer() {
  const element = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const own = element.current;
    region = own;
    return () => {
      if (region === own) region = null;
    };
  }, []);
  return <div ref={element} className="visually-hidden" aria-live="polite" aria-relevant="additions" data-live-announcer="" />;
}
