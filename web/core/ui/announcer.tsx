// The live regions of the page, on it from the first render, and the one way
// to speak through them: politely, or assertively for an error. A screen
// reader only reads what changes in a region it already knew, so the regions
// never come and go; each text is written straight into one (no render of
// anything) and only the last few stay, so it never grows into a second history.
import { useEffect, useRef } from 'react';

/** Announcements kept in the region; older ones are dropped as new ones come. */
const keptAnnouncements = 3;
/** The longest text read out; the rest is cut. */
export const announcementLength = 200;

type Urgency = 'polite' | 'assertive';

const regions: Record<Urgency, HTMLElement | null> = { polite: null, assertive: null };

/** The text as it is read: on one line, cut by characters (never inside an emoji). */
function announcementText(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const characters = Array.from(flat);
  return characters.length <= announcementLength ? flat : `${characters.slice(0, announcementLength - 1).join('')}…`;
}

/** Reads the text out, politely unless told; nothing happens before the regions are on the page. */
export function announce(text: string, urgency: Urgency = 'polite'): void {
  const shown = announcementText(text);
  const region = regions[urgency];
  if (!region || !shown) return;
  const line = document.createElement('p');
  line.textContent = shown;
  region.append(line);
  while (region.childElementCount > keptAnnouncements) region.firstElementChild?.remove();
}

/** Empties the region, so nothing said to one user stays on the page for the next. */
export function clearAnnouncements(): void {
  regions.polite?.replaceChildren();
  regions.assertive?.replaceChildren();
}

function LiveRegion({ urgency }: { urgency: Urgency }) {
  const element = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const own = element.current;
    regions[urgency] = own;
    return () => {
      if (regions[urgency] === own) regions[urgency] = null;
    };
  }, [urgency]);
  return (
    <div ref={element} className="visually-hidden" aria-live={urgency} aria-relevant="additions" {...{ [urgency === 'polite' ? 'data-live-announcer' : 'data-live-alerts']: '' }} />
  );
}

export function LiveAnnouncer() {
  return (
    <>
      <LiveRegion urgency="polite" />
      <LiveRegion urgency="assertive" />
    </>
  );
}
