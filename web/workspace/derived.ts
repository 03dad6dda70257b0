// What the workspace shows, worked out from the stores' values alone.
import { toDirectContact, type DirectContact } from '../social/contacts';
import type { Channel, ConversationSummary, Server, ServerMember, UserLabel } from '../core/records';
import type { IdMap, ScreenShareInfo } from '../core/stores';

const activityOf = (conversation: ConversationSummary) => conversation.lastMessageAt ?? conversation.updatedAt;

/** Newest activity first. */
export function sortConversations(summaries: IdMap<ConversationSummary>): ConversationSummary[] {
  return Object.values(summaries).sort((a, b) => activityOf(b).localeCompare(activityOf(a)));
}

/** The text of the first text channel that has a topic, else null (the caller's default then). */
export function firstTopic(channels: readonly Channel[]): UserLabel | null {
  return channels.find((channel) => channel.type === 'text' && channel.topic)?.topic ?? null;
}

interface SelectedContactInput {
  draft: DirectContact | null;
  selectedConversationId: string | null;
  summaries: IdMap<ConversationSummary>;
  contacts: readonly DirectContact[];
  currentUserId: string | null;
  servers: readonly Server[];
  members: IdMap<ServerMember[]>;
}

/** The person the friends panel shows: the draft, or the other member of the chosen direct conversation. */
export function selectedContactOf(input: SelectedContactInput): DirectContact | null {
  const { draft, contacts } = input;
  if (draft) return contacts.find((contact) => contact.userId === draft.userId) ?? draft;
  const conversation = input.selectedConversationId ? input.summaries[input.selectedConversationId] : undefined;
  if (!conversation || conversation.type !== 'direct') return null;
  const other = conversation.members.find((member) => member.userId !== input.currentUserId) ?? conversation.members[0];
  if (!other) return null;
  return (
    contacts.find((contact) => contact.userId === other.userId) ??
    toDirectContact({ ...other, directConversationId: conversation.id }, input.servers, input.members)
  );
}

/** How the conversation choice must change after the list or the choice changed; null for no change. */
type ConversationChoice = { conversationId: string | null } | null;

export function nextConversationChoice(
  conversations: readonly ConversationSummary[],
  selectedConversationId: string | null,
  draft: DirectContact | null,
): ConversationChoice {
  if (draft) return draft.directConversationId ? { conversationId: draft.directConversationId } : null;
  if (conversations.length === 0) return selectedConversationId === null ? null : { conversationId: null };
  const listed = selectedConversationId !== null && conversations.some((conversation) => conversation.id === selectedConversationId);
  return listed ? null : { conversationId: conversations[0]!.id };
}

export interface CenterInput {
  channels: readonly Channel[];
  activeChannelId: string | null;
  activeTextChannelId: string | null;
  /** The voice store's channel: where the user sits in voice. */
  voiceChannelId: string | null;
  screenShares: readonly ScreenShareInfo[];
  activeScreenShareUserId: string | null;
}

type CenterView =
  | { kind: 'screenShare'; channel: Channel; share: ScreenShareInfo }
  | { kind: 'voiceStage'; channel: Channel }
  | { kind: 'chat'; channel: Channel }
  | { kind: 'waiting' };

/** The centre of the server workspace, by the first rule that applies. */
export function centerViewOf(input: CenterInput): CenterView {
  const { channels } = input;
  const share = input.screenShares.find((entry) => entry.userId === input.activeScreenShareUserId);
  const voiceChannel = channels.find((channel) => channel.id === input.voiceChannelId && channel.type === 'voice');
  if (share && voiceChannel) return { kind: 'screenShare', channel: voiceChannel, share };

  const active = channels.find((channel) => channel.id === input.activeChannelId);
  if (active?.type === 'voice') return { kind: 'voiceStage', channel: active };
  if (active?.type === 'text') return { kind: 'chat', channel: active };
  const text = channels.find((channel) => channel.id === input.activeTextChannelId && channel.type === 'text');
  return text ? { kind: 'chat', channel: text } : { kind: 'waiting' };
}
