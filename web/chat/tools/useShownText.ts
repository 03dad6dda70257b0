// Stored text with its mention tokens read as the row reads them: "@" and the
// member's or role's name, and links spelt out as the row spells them.
import { labelText } from '../../core/format';
import { decodeMentions, useMentionLookup } from '../mentions';
import { splitLinks } from '../message/links';

/** The one-line form of message text: format characters out of the words, spelt out in the links. */
function shownMessageText(text: string): string {
  return splitLinks(text, '')
    .map((segment) => labelText(segment.value, segment.type === 'url' ? 'address' : 'name'))
    .join('');
}

export function useShownText(stored: string): string {
  const lookup = useMentionLookup(stored);
  return shownMessageText(decodeMentions(stored, lookup.members, lookup.roles).value);
}
