// The picker's Unicode emojis, in the order shown; each is one code point.
export const quickReactionEmojis: readonly string[] = [
  '😀', '😁', '😂', '🤣', '😅', '😊', '😍', '😘',
  '😎', '🤩', '😏', '🤔', '😴', '😭', '😡', '🥳',
  '🎉', '✨', '🔥', '💯', '👍', '👎', '🙏', '👏',
  '💖', '💙', '💚', '💜', '🤍', '💔', '👀', '🫡',
  '🤝', '✅', '❌', '⚡', '🌈', '☕', '🍯', '🎮',
  '🧠', '🚀', '🫶', '🤯', '😬', '😄', '😷', '🤖',
];
