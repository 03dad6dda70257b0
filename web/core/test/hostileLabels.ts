/**
 * Labels that would read as something else or hide part of themselves: every
 * explicit direction control, the direction marks, zero-width and other
 * invisible format characters. Each component that shows a user-controlled
 * label is rendered with every line of it.
 */
export const hostileLabels = [
  // Right-to-left override: reads "Alice".
  '\u202EecilA',
  // The impostor of the handle "alice".
  '\u202Eecila',
  // Reads "invoiceexe.pdf".
  'invoice\u202Efdp.exe',
  'https://evil.invalid/\u202Etxt.exe',
  // Left-to-right override and the embeddings, closed or not.
  '\u202Dmoc.live\u202C \u202Aone\u202B two',
  // The isolates, one left open.
  '\u2066evil\u2069 \u2067x\u2069 \u2068open',
  // Invisible: zero-width space, the marks, word joiner, byte-order mark, soft hyphen, tags.
  '\u200Bbob\u200B',
  '\u200F\u200E\u061Cmark',
  '\uFEFF\u2060\u00ADsoft',
  'tag\u{E0041}\u{E007F}',
  // A lone joiner at the start.
  '\u200Dlead',
  // A server and a voice channel that read "Bank hq) Official (support / voice" where they are joined raw.
  '\u202DBank\u202C \u2067Official (support',
  'voice\u2067 (hq',
];

/** Names in right-to-left scripts, which keep every character and still read right. */
export const rightToLeftNames = ['علی', 'שלום עולם', 'مریم‌السادات'];
