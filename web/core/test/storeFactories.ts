// Small record factories for store tests: every field filled, overrides on top.
import type { AppNotification } from '../notifications/records';
import type {
  Channel,
  ConversationSummary,
  Message,
  ReadStateSnapshot,
  Server,
  ServerMember,
  VoiceParticipant,
} from '../records';

export function makeServer(overrides: Partial<Server> = {}): Server {
  return {
    id: 'server-1',
    name: 'Server',
    ownerId: 'owner',
    iconUrl: null,
    backgroundUrl: null,
    createdAt: '2026-01-01T00:00:00.000Z',
    memberCount: 1,
    currentUserPermissions: [],
    ...overrides,
  };
}

export function makeChannel(overrides: Partial<Channel> = {}): Channel {
  return {
    id: 'channel-1',
    serverId: 'server-1',
    name: 'general',
    type: 'text',
    topic: null,
    categoryId: null,
    position: 0,
    ...overrides,
  };
}

export function makeMember(overrides: Partial<ServerMember> = {}): ServerMember {
  const userId = overrides.userId ?? 'user-1';
  return {
    userId,
    username: userId,
    displayName: `Name ${userId}`,
    nickname: null,
    avatarUrl: `https://cdn.test/${userId}.png`,
    status: 'online',
    roleIds: [],
    isMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    isBot: false,
    joinedAt: '2026-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function makeMessage(overrides: Partial<Message> = {}): Message {
  return {
    id: 'message-1',
    channelId: 'channel-1',
    authorId: 'user-1',
    authorUsername: 'user-1',
    authorDisplayName: 'Name user-1',
    authorAvatarUrl: 'https://cdn.test/user-1.png',
    content: 'hello',
    createdAt: '2026-01-01T00:00:00.000Z',
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyTo: null,
    linkPreview: null,
    attachments: [],
    reactions: [],
    ...overrides,
  };
}

export function makeConversationMessage(overrides: Partial<Message> = {}): Message {
  const { channelId: _channelId, attachments: _attachments, ...message } = makeMessage();
  return { ...message, conversationId: 'conversation-1', ...overrides };
}

export function makeConversation(overrides: Partial<ConversationSummary> = {}): ConversationSummary {
  return {
    id: 'conversation-1',
    type: 'direct',
    name: null,
    members: [],
    lastMessage: null,
    lastMessageAt: null,
    updatedAt: '2026-01-01T00:00:00.000Z',
    ...overrides,
  };
}

export function makeParticipant(overrides: Partial<VoiceParticipant> = {}): VoiceParticipant {
  const userId = overrides.userId ?? 'user-1';
  return {
    userId,
    displayName: `Name ${userId}`,
    avatarUrl: null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
    ...overrides,
  };
}

export function makeReadState(overrides: Partial<ReadStateSnapshot> = {}): ReadStateSnapshot {
  return {
    channelId: 'channel-1',
    unreadCount: 0,
    firstUnreadAt: null,
    firstUnreadMessageId: null,
    lastReadAt: null,
    lastReadMessageId: null,
    ...overrides,
  };
}

export function makeNotification(overrides: Partial<AppNotification> = {}): AppNotification {
  return {
    id: 'notification-1',
    type: 'channelTag',
    rawType: 'user_tagged',
    friendshipId: null,
    serverId: 'server-1',
    serverName: 'Server',
    channelId: 'channel-1',
    channelName: 'general',
    messageId: 'message-1',
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'user-2',
    actorDisplayName: 'Name user-2',
    actorAvatarUrl: null,
    title: null,
    body: 'hi',
    preview: 'hi',
    isRead: false,
    createdAt: '2026-01-01T00:00:00.000Z',
    readAt: null,
    ...overrides,
  };
}
