import type {
  ChannelMessage,
  ConversationMessage,
  ConversationSummary,
  LinkPreview,
  MessageContext,
  MessagePage,
  MessageReaction,
  ReactionDetailsResponse,
  ReactionKey,
  ReadStateSnapshot,
  UploadSession,
  VoiceParticipantEntry,
} from '../../records';
import { send, sendForNothing } from '../client';
import { routes } from '../routes';
import type { ReportBody, UploadRequest } from './shared';

export const defaultMessagePageLimit = 50;
export const defaultContextCount = 25;

/** The answer of a reaction change: the message's reactions, or nothing. */
export type ReactionsAnswer = { reactions: MessageReaction[] } | '' | null | undefined;

function reportBody(body?: ReportBody): ReportBody | Record<string, never> {
  return body ?? {};
}

const c = routes.conversationApi;

export interface ConversationMessageBody {
  content: string;
  /** Only when a preview is attached. */
  linkPreview?: LinkPreview;
  /** True, only when the preview was dismissed. */
  suppressLinkPreview?: true;
}

export const conversationApi = {
  getAll: () => send<ConversationSummary[]>(c.getAll),
  getConversation: (conversationId: string) => send<ConversationSummary>(c.getConversation, { conversationId }),
  createDirectConversation: (userId: string) => send<ConversationSummary>(c.createDirectConversation, { userId }),
  createGroupConversation: (body: { memberUserIds: string[]; name?: string }) =>
    send<ConversationSummary>(c.createGroupConversation, {}, { body }),
  addMembers: (conversationId: string, body: { userIds: string[]; name?: string }) =>
    send<ConversationSummary>(c.addMembers, { conversationId }, { body }),
  updateConversation: (conversationId: string, body: { name: string }) =>
    send<ConversationSummary>(c.updateConversation, { conversationId }, { body }),
  getMessages: (conversationId: string, before?: string, limit: number = defaultMessagePageLimit) =>
    send<MessagePage<ConversationMessage>>(c.getMessages, { conversationId }, { query: { before, limit } }),
  sendMessage: (conversationId: string, body: ConversationMessageBody) =>
    send<ConversationMessage>(c.sendMessage, { conversationId }, { body }),
  reportMessage: (conversationId: string, messageId: string, body?: ReportBody) =>
    sendForNothing(c.reportMessage, { conversationId, messageId }, { body: reportBody(body) }),
  clearAllReactions: (conversationId: string, messageId: string) =>
    sendForNothing(c.clearAllReactions, { conversationId, messageId }),
  getReactionDetails: (conversationId: string, messageId: string, key: ReactionKey) =>
    send<ReactionDetailsResponse>(c.getReactionDetails, { conversationId, messageId }, { query: key }),
  addReaction: (conversationId: string, messageId: string, key: ReactionKey) =>
    send<ReactionsAnswer>(c.addReaction, { conversationId, messageId }, { body: key }),
  removeReaction: (conversationId: string, messageId: string, key: ReactionKey) =>
    send<ReactionsAnswer>(c.removeReaction, { conversationId, messageId }, { body: key }),
  getVoiceParticipants: (conversationId: string) => send<VoiceParticipantEntry[]>(c.getVoiceParticipants, { conversationId }),
};

const m = routes.messageApi;

export interface ChannelMessageBody {
  content: string;
  replyToMessageId: string | null;
  attachments: Array<{ objectKey: string; fileName: string }>;
  linkPreview?: LinkPreview;
  suppressLinkPreview?: true;
}

export interface MessageSearchParams {
  q: string;
  authorId?: string | null;
  beforeMessageId?: string | null;
  limit?: number | null;
}

export const messageApi = {
  getMessages: (channelId: string, before?: string, limit: number = defaultMessagePageLimit) =>
    send<MessagePage<ChannelMessage>>(m.getMessages, { channelId }, { query: { before, limit } }),
  getMessageContext: (channelId: string, messageId: string, before: number = defaultContextCount, after: number = defaultContextCount) =>
    send<MessageContext<ChannelMessage>>(m.getMessageContext, { channelId, messageId }, { query: { before, after } }),
  createAttachmentUploadSession: (channelId: string, body: UploadRequest) =>
    send<UploadSession>(m.createAttachmentUploadSession, { channelId }, { body }),
  getAttachmentAccessUrl: (channelId: string, messageId: string, attachmentId: string) =>
    send<{ url: string }>(m.getAttachmentAccessUrl, { channelId, messageId, attachmentId }),
  send: (channelId: string, body: ChannelMessageBody) => send<ChannelMessage>(m.send, { channelId }, { body }),
  executeCommand: (channelId: string, body: { commandId: string; rawInput: string }) =>
    sendForNothing(m.executeCommand, { channelId }, { body }),
  edit: (channelId: string, messageId: string, content: string, options?: { suppressLinkPreview?: boolean }) =>
    send<ChannelMessage>(m.edit, { channelId, messageId }, {
      body: options?.suppressLinkPreview ? { content, suppressLinkPreview: true } : { content },
    }),
  delete: (channelId: string, messageId: string) => sendForNothing(m.delete, { channelId, messageId }),
  report: (channelId: string, messageId: string, body?: ReportBody) =>
    sendForNothing(m.report, { channelId, messageId }, { body: reportBody(body) }),
  clearAllReactions: (channelId: string, messageId: string) => sendForNothing(m.clearAllReactions, { channelId, messageId }),
  getReactionDetails: (channelId: string, messageId: string, key: ReactionKey) =>
    send<ReactionDetailsResponse>(m.getReactionDetails, { channelId, messageId }, { query: key }),
  addReaction: (channelId: string, messageId: string, key: ReactionKey) =>
    send<ReactionsAnswer>(m.addReaction, { channelId, messageId }, { body: key }),
  removeReaction: (channelId: string, messageId: string, key: ReactionKey) =>
    send<ReactionsAnswer>(m.removeReaction, { channelId, messageId }, { body: key }),
  removeUserReaction: (channelId: string, messageId: string, userId: string, key: ReactionKey) =>
    send<{ reactions: MessageReaction[] }>(m.removeUserReaction, { channelId, messageId, userId }, { body: key }),
  updateReadState: (channelId: string, body: { lastReadMessageId: string }) =>
    send<ReadStateSnapshot>(m.updateReadState, { channelId }, { body }),
  getPins: (channelId: string) => send<unknown>(m.getPins, { channelId }),
  pin: (channelId: string, messageId: string) => send<ChannelMessage | ''>(m.pin, { channelId, messageId }),
  unpin: (channelId: string, messageId: string) => send<ChannelMessage | ''>(m.unpin, { channelId, messageId }),
  search: (channelId: string, params: MessageSearchParams) =>
    send<unknown>(m.search, { channelId }, {
      query: {
        q: params.q,
        authorId: params.authorId || undefined,
        beforeMessageId: params.beforeMessageId || undefined,
        limit: params.limit || undefined,
      },
    }),
};

export const linkPreviewApi = {
  resolve: (url: string, signal?: AbortSignal) => send<LinkPreview>(routes.linkPreviewApi.resolve, {}, { body: { url }, signal }),
};
