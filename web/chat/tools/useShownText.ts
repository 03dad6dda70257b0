// Stored text with its mention tokens read as the row reads them: "@" and the
// member's or role's name.
import { decodeMentions, useMentionLookup } from '../mentions';

export function useShownText(stored: string): string {
  const lookup = useMentionLookup(stored);
  return decodeMentions(stored, lookup.members, lookup.roles).value;
}
