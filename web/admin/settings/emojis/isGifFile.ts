/** A GIF by its media type, or by its name when the browser reports no type (PARTY.GIF included). */
export function isGifFile(file: Pick<File, 'name' | 'type'>): boolean {
  return file.type === 'image/gif' || file.name.toLowerCase().endsWith('.gif');
}

export const emojiNameMaxLength = 32;
