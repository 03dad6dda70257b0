// The service's social and message data: friendships, blocks, conversations,
// messages, read markers, notifications, who sits in which voice room, and the
// bots' slash commands. It lives on the State object itself, so a reset (which
// replaces the state) starts it over too; the hub reads `conversations` there.
import type { State } from './state.js';

export interface FriendshipRecord {
  id: string;
  requesterId: string;
  addresseeId: string;
  /** A rejected request stays on record until one of the two sends a new one. */
  status: 'pending' | 'accepted' | 'rejected';
  createdAt: string;
  acceptedAt: string | null;
}

interface BlockRecord {
  blockerId: string;
  blockedId: string;
  createdAt: string;
}

export interface ConversationRecord {
  id: string;
  type: 'direct' | 'group';
  name: string | null;
  ownerId: string | null;
  memberIds: string[];
  createdAt: string;
  updatedAt: string;
}

export interface ReactionRecord {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmoji: { id: string; name: string; imageUrl: string } | null;
  userIds: string[];
}

export interface AttachmentRecord {
  id: string;
  fileName: string;
  url: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
}

export interface LinkPreviewRecord {
  url: string;
  siteName: string | null;
  title: string | null;
  description: string | null;
  imageUrl: string | null;
}

/** A message of a channel or of a conversation: exactly one of the two ids is set. */
export interface MessageRecord {
  id: string;
  channelId: string | null;
  conversationId: string | null;
  authorId: string;
  content: string;
  createdAt: string;
  editedAt: string | null;
  isDeleted: boolean;
  pinnedAt: string | null;
  replyToMessageId: string | null;
  linkPreview: LinkPreviewRecord | null;
  attachments: AttachmentRecord[];
  reactions: ReactionRecord[];
}

interface ReadMarkerRecord {
  lastReadMessageId: string;
  lastReadAt: string;
}

export interface NotificationRecord {
  id: string;
  /** The user it is for. */
  userId: string;
  type: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
  actorId: string | null;
  title: string | null;
  body: string | null;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
}

interface SlashCommandRecord {
  id: string;
  serverId: string;
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl: string | null;
  options: Array<{ name: string; required: boolean }>;
}

export interface SocialData {
  friendships: Map<string, FriendshipRecord>;
  blocks: BlockRecord[];
  conversations: Map<string, ConversationRecord>;
  /** Every message, channel and conversation ones alike, by id. */
  messages: Map<string, MessageRecord>;
  /** `${userId}:${channelId}` → the user's read marker in that channel. */
  readMarkers: Map<string, ReadMarkerRecord>;
  notifications: Map<string, NotificationRecord>;
  /** Voice channel or conversation id → the user ids in its room, in join order. */
  voiceRooms: Map<string, string[]>;
  commands: Map<string, SlashCommandRecord>;
}

declare module './state.js' {
  interface State {
    friendships?: SocialData['friendships'];
    blocks?: SocialData['blocks'];
    conversations?: SocialData['conversations'];
    messages?: SocialData['messages'];
    readMarkers?: SocialData['readMarkers'];
    notifications?: SocialData['notifications'];
    voiceRooms?: SocialData['voiceRooms'];
    commands?: SocialData['commands'];
  }
}

/** The state's social data, created empty where a state has none yet (an empty reset, say). */
export function socialOf(state: State): State & SocialData {
  state.friendships ??= new Map();
  state.blocks ??= [];
  state.conversations ??= new Map();
  state.messages ??= new Map();
  state.readMarkers ??= new Map();
  state.notifications ??= new Map();
  state.voiceRooms ??= new Map();
  state.commands ??= new Map();
  return state as State & SocialData;
}

export const readMarkerKey = (userId: string, channelId: string) => `${userId}:${channelId}`;

// ---------------------------------------------------------------------------
// Fixtures

/** Times in fixtures are minutes before the moment the state is built. */
export interface SocialFixtures {
  friendships: Array<{ id: string; requesterId: string; addresseeId: string; accepted: boolean; minutesAgo: number }>;
  blocks: Array<{ blockerId: string; blockedId: string; minutesAgo: number }>;
  conversations: Array<{ id: string; type: 'direct' | 'group'; name?: string | null; ownerId?: string | null; memberIds: string[]; minutesAgo: number }>;
  messages: Array<{
    id: string;
    channelId?: string;
    conversationId?: string;
    authorId: string;
    content: string;
    minutesAgo: number;
    replyToMessageId?: string;
    reactions?: Array<{ unicodeEmoji: string; userIds: string[] }>;
  }>;
  /** The user has read the channel up to and including this message. */
  readMarkers: Array<{ userId: string; channelId: string; lastReadMessageId: string }>;
  notifications: Array<Omit<NotificationRecord, 'createdAt' | 'readAt' | 'friendshipId' | 'serverId' | 'channelId' | 'messageId' | 'conversationId' | 'conversationMessageId' | 'actorId' | 'title' | 'body'> & Partial<Pick<NotificationRecord, 'friendshipId' | 'serverId' | 'channelId' | 'messageId' | 'conversationId' | 'conversationMessageId' | 'actorId' | 'title' | 'body'>> & { minutesAgo: number }>;
  voiceRooms: Array<{ roomId: string; userIds: string[] }>;
  commands: Array<Omit<SlashCommandRecord, 'botAvatarUrl'> & { botAvatarUrl?: string | null }>;
}

function before(createdAt: string, minutes: number): string {
  return new Date(Date.parse(createdAt) - minutes * 60_000).toISOString();
}

/**
 * Seeds the social data. Entries naming a user, server, channel, conversation
 * or message the state does not have are left out, so a reduced fixture set
 * stays consistent.
 */
export function seedSocial(state: State, fixtures: SocialFixtures | undefined, createdAt: string): void {
  const social = socialOf(state);
  if (!fixtures) return;
  const hasUser = (id: string | null | undefined) => !id || state.users.has(id);

  for (const entry of fixtures.friendships) {
    if (!hasUser(entry.requesterId) || !hasUser(entry.addresseeId)) continue;
    const at = before(createdAt, entry.minutesAgo);
    social.friendships.set(entry.id, {
      id: entry.id,
      requesterId: entry.requesterId,
      addresseeId: entry.addresseeId,
      status: entry.accepted ? 'accepted' : 'pending',
      createdAt: at,
      acceptedAt: entry.accepted ? at : null,
    });
  }
  for (const entry of fixtures.blocks) {
    if (!hasUser(entry.blockerId) || !hasUser(entry.blockedId)) continue;
    social.blocks.push({ blockerId: entry.blockerId, blockedId: entry.blockedId, createdAt: before(createdAt, entry.minutesAgo) });
  }
  for (const entry of fixtures.conversations) {
    const memberIds = entry.memberIds.filter((id) => state.users.has(id));
    if (memberIds.length < 2) continue;
    const at = before(createdAt, entry.minutesAgo);
    social.conversations.set(entry.id, {
      id: entry.id,
      type: entry.type,
      name: entry.name ?? null,
      ownerId: entry.ownerId && memberIds.includes(entry.ownerId) ? entry.ownerId : null,
      memberIds,
      createdAt: at,
      updatedAt: at,
    });
  }
  for (const entry of [...fixtures.messages].sort((a, b) => b.minutesAgo - a.minutesAgo)) {
    const inChannel = entry.channelId !== undefined && state.channels.has(entry.channelId);
    const conversation = entry.conversationId === undefined ? undefined : social.conversations.get(entry.conversationId);
    if ((!inChannel && !conversation) || !state.users.has(entry.authorId)) continue;
    const at = before(createdAt, entry.minutesAgo);
    social.messages.set(entry.id, {
      id: entry.id,
      channelId: inChannel ? entry.channelId! : null,
      conversationId: conversation ? conversation.id : null,
      authorId: entry.authorId,
      content: entry.content,
      createdAt: at,
      editedAt: null,
      isDeleted: false,
      pinnedAt: null,
      replyToMessageId: entry.replyToMessageId && social.messages.has(entry.replyToMessageId) ? entry.replyToMessageId : null,
      linkPreview: null,
      attachments: [],
      reactions: (entry.reactions ?? []).map((reaction) => ({
        key: reaction.unicodeEmoji,
        kind: 'unicode' as const,
        unicodeEmoji: reaction.unicodeEmoji,
        customEmoji: null,
        userIds: reaction.userIds.filter((id) => state.users.has(id)),
      })),
    });
    if (conversation && at > conversation.updatedAt) conversation.updatedAt = at;
  }
  for (const entry of fixtures.readMarkers) {
    const message = social.messages.get(entry.lastReadMessageId);
    if (!message || message.channelId !== entry.channelId || !state.users.has(entry.userId)) continue;
    social.readMarkers.set(readMarkerKey(entry.userId, entry.channelId), {
      lastReadMessageId: message.id,
      lastReadAt: message.createdAt,
    });
  }
  for (const entry of fixtures.notifications) {
    if (!state.users.has(entry.userId) || !hasUser(entry.actorId)) continue;
    const { minutesAgo, ...fields } = entry;
    const at = before(createdAt, minutesAgo);
    social.notifications.set(entry.id, {
      friendshipId: null,
      serverId: null,
      channelId: null,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
      actorId: null,
      title: null,
      body: null,
      ...fields,
      createdAt: at,
      readAt: entry.isRead ? at : null,
    });
  }
  for (const entry of fixtures.voiceRooms) {
    const known = state.channels.get(entry.roomId)?.type === 'voice' || social.conversations.has(entry.roomId);
    if (known) social.voiceRooms.set(entry.roomId, entry.userIds.filter((id) => state.users.has(id)));
  }
  for (const entry of fixtures.commands) {
    if (!state.servers.has(entry.serverId)) continue;
    social.commands.set(entry.id, { botAvatarUrl: null, ...entry, options: entry.options.map((option) => ({ ...option })) });
  }
}
