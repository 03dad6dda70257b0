/**
 * Up to two initials of a server without an icon: the first character of each
 * piece of the name split at single spaces (empty pieces add nothing), upper-cased
 * without regard to the language.
 */
export function serverInitials(name: string): string {
  const firsts: string[] = [];
  for (const piece of name.split(' ')) {
    // Whole code points, so a name starting with an emoji keeps it intact.
    const [first] = piece;
    if (first !== undefined) firsts.push(first);
    if (firsts.length === 2) break;
  }
  return firsts.join('').toUpperCase();
}
