import { avatarInitial } from '../core/format';

/**
 * Up to two initials of a server without an icon: the first character of each
 * piece of the name split at single spaces (empty pieces add nothing), upper-cased
 * without regard to the language.
 */
export function serverInitials(name: string): string {
  const firsts: string[] = [];
  for (const piece of name.split(' ')) {
    // The first visible character, so a piece that starts with an invisible one still shows.
    const first = avatarInitial(piece);
    if (first !== '') firsts.push(first);
    if (firsts.length === 2) break;
  }
  return firsts.join('').toUpperCase();
}
