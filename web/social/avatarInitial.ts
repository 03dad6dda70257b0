/** A person's avatar without an image: the first character of the trimmed name, upper-cased. */
export function avatarInitial(name: string): string {
  // By code point, so a name that starts with an emoji keeps it whole.
  const [first = ''] = name.trim();
  return first.toLocaleUpperCase();
}
