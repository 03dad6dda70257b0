// Names, pills and links are other people's text: a direction override in one
// must not turn the text around it, and an address must read as what opens.

const firstStrongIsolate = '\u2068';
const popDirectionalIsolate = '\u2069';

/** The text set apart from what surrounds it, for strings built around a name. */
export function isolateText(text: string): string {
  return `${firstStrongIsolate}${text}${popDirectionalIsolate}`;
}

// Direction marks, embeddings, overrides and isolates; zero-width spaces and joiners; the BOM.
const invisible = /[\u061C\u180E\u200B-\u200F\u202A-\u202E\u2060-\u2069\uFEFF]/g;

/** The address with its invisible and direction-changing characters shown as their percent-encoded bytes. */
export function revealInvisibles(address: string): string {
  return address.replace(invisible, (character) => encodeURIComponent(character));
}
