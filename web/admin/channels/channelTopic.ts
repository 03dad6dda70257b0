// A channel's short description: at most this many characters.
export const channelTopicMaxLength = 120;

/** The text cut to its first 120 characters (code points, so no emoji is split). */
export function cutTopic(text: string): string {
  const characters = [...text];
  return characters.length > channelTopicMaxLength ? characters.slice(0, channelTopicMaxLength).join('') : text;
}

/** The counter under the field: the trimmed topic's length. */
export function topicLength(text: string): number {
  return [...text.trim()].length;
}
