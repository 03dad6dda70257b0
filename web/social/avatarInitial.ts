/**
 * A person's or a server's avatar without an image: the first character of the
 * trimmed name, upper-cased the same in every language (an "i" gives "I", never
 * the Turkish "İ", whatever the browser's language).
 */
export function avatarInitial(name: string): string {
  // By code point, so a name that starts with an emoji keeps it whole.
  const [first = ''] = name.trim();
  return first.toUpperCase();
}
