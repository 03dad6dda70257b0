// Names, handles, file names, link texts and previews are other people's text.
// A direction override or isolate in one turns it around ("\u202EecilA" reads
// "Alice"), and a format character hides inside it, so every such label is
// shown in one form: format characters taken out (a handle or an address, which
// must never look like another, keeps them spelt out instead) and the label
// isolated from the text around it (a <bdi>, or first-strong isolate marks in a
// string built around it).
import type { UserLabel } from '../records/common';

/** What the label form takes: a record's label, or a plain text. */
type LabelInput = UserLabel | null | undefined;

/**
 * A record's label as it was sent, for comparing, sorting, searching and
 * sending back to the service; what is drawn goes through `labelText`.
 */
export function labelSource(value: LabelInput): string {
  return typeof value === 'string' ? value : '';
}

/**
 * What a label is. `name`: display names, nicknames, role, server, channel and
 * conversation names, emoji names, previews. `handle`: a username. `address`: a
 * link's text or address. `file`: a file name, shown as a download saves it.
 */
export type LabelKind = 'name' | 'handle' | 'address' | 'file';

// General category Cf: the explicit direction controls (U+202A–U+202E,
// U+2066–U+2069), the direction marks, zero-width space and joiners, word
// joiner, invisible operators, soft hyphen, byte-order mark, tags and the rest.
const formatCharacter = /\p{Cf}/u;
const formatCharacters = /\p{Cf}/gu;
// The saved name of a file loses these and the control characters, and takes
// "_" for the characters no file system keeps in a name (the shell's rule).
const unsavedCharacters = /[\p{Cf}\p{Cc}]/gu;
const unsavableCharacters = /[<>:"/\\|?*]/g;
const joiner = /^[\u200C\u200D]$/;
const tag = /^[\u{E0020}-\u{E007F}]$/u;
const blackFlag = '\u{1F3F4}';

/** Tags after a black flag spell the subdivision it stands for (England, Scotland, Wales). */
function spellsFlag(characters: readonly string[], index: number): boolean {
  let start = index;
  while (start > 0 && tag.test(characters[start - 1]!)) start -= 1;
  return characters[start - 1] === blackFlag;
}

const firstStrongIsolate = '\u2068';
const popDirectionalIsolate = '\u2069';

/** The longest name shown whole, in characters; a longer one is cut with an ellipsis (a name of 100,000 characters, say). */
export const shownLabelLength = 200;

function cutLong(text: string): string {
  if (text.length <= shownLabelLength) return text;
  const characters = Array.from(text);
  return characters.length <= shownLabelLength ? text : `${characters.slice(0, shownLabelLength - 1).join('')}…`;
}

/** The label as it is shown: the one rule for every user-controlled label. */
export function labelText(value: LabelInput, kind: LabelKind = 'name'): string {
  // Addresses and file names must stay whole: they are followed and saved.
  const text = kind === 'name' ? cutLong(labelSource(value)) : labelSource(value);
  if (kind === 'file') return text.replace(unsavedCharacters, '').replace(unsavableCharacters, '_');
  if (!formatCharacter.test(text)) return text;
  if (kind === 'handle' || kind === 'address') return text.replace(formatCharacters, (character) => encodeURIComponent(character));
  // A joiner between two visible characters shapes an emoji sequence or a
  // Persian or Indic word and moves nothing; anywhere else it only hides.
  const characters = Array.from(text);
  return characters
    .filter((character, index) => {
      if (!formatCharacter.test(character)) return true;
      if (tag.test(character)) return spellsFlag(characters, index);
      if (!joiner.test(character)) return false;
      const before = characters[index - 1];
      const after = characters[index + 1];
      return before !== undefined && after !== undefined && !formatCharacter.test(before) && !formatCharacter.test(after);
    })
    .join('');
}

// Letters and digits of the right-to-left scripts (Hebrew, Arabic, Syriac,
// Thaana, N'Ko and the rest of those blocks, their presentation forms).
const rightToLeft = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFC\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

/**
 * The shown label set apart from the text around it, for strings built around
 * it (a sentence, a placeholder, an accessible name). Once its format
 * characters are out, only a right-to-left letter in it can move the
 * left-to-right sentence around it, so only such a label gets the marks.
 */
export function isolateText(value: LabelInput, kind: LabelKind = 'name'): string {
  const shown = labelText(value, kind);
  return rightToLeft.test(shown) ? `${firstStrongIsolate}${shown}${popDirectionalIsolate}` : shown;
}

// Blank letters: the Hangul fillers and the braille blank draw nothing either.
const blankLetters = new Set(['\u115F', '\u1160', '\u3164', '\uFFA0', '\u2800']);
const drawn = /[\p{L}\p{N}\p{S}\p{P}]/u;

/**
 * The avatar of a person, server or conversation without an image: the first
 * visible character of the name, upper-cased the same in every language (an
 * "i" gives "I", never the Turkish "İ", whatever the browser's language); an
 * empty text when the name shows nothing.
 */
export function avatarInitial(name: LabelInput): string {
  // By code point, so a name that starts with an emoji keeps it whole.
  for (const character of labelSource(name)) {
    if (drawn.test(character) && !blankLetters.has(character)) return character.toUpperCase();
  }
  return '';
}

/**
 * Up to two initials of a server without an icon: the first visible character
 * of each piece of the name split at single spaces (empty pieces add nothing),
 * upper-cased without regard to the language.
 */
export function serverInitials(name: UserLabel): string {
  const firsts: string[] = [];
  for (const piece of labelSource(name).split(' ')) {
    const first = avatarInitial(piece);
    if (first !== '') firsts.push(first);
    if (firsts.length === 2) break;
  }
  return firsts.join('');
}
