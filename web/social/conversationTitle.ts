// A conversation's name in lists: the group's name, else the other members.
import type { ConversationSummary } from '../core/records';

export function conversationTitle(conversation: ConversationSummary, currentUserId: string | null): string {
  if (conversation.name) return conversation.name;
  const others = conversation.members.filter((member) => member.userId !== currentUserId);
  return (others.length > 0 ? others : conversation.members).map((member) => member.displayName).join(', ');
}
