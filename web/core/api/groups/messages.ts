import type { LinkPreview, MessageReaction, ReactionKey } from '../../records';
import {
  contextReader,
  entries,
  pageReader,
  readChannelMessage,
  readConversationMessage,
  readConversationSummary,
  readLinkPreview,
  readReactionDetails,
  readReactions,
  readReadState,
  readAccessUrl,
  readUploadSession,
  readVoiceParticipantList,
  record,
  type Reader,
} from '../../records';
import { send, sendAndRead, sendForNothing } from '../client';
import { routes } from '../routes';
import type { ReportBody, UploadRequest } from './shared';

export const defaultMessagePageLimit = 50;
export const defaultContextCount = 25;

/** The answer of a reaction change: the message's reactions, or nothing. */
export type ReactionsAnswer = { reactions: MessageReaction[] } | '' | null | undefined;

// An answer that may come without a body.
const orEmpty =
  <T>(read: Reader<T>): Reader<T | ''> =>
  (value, path) =>
    value === '' || value === null || value === undefined ? '' : read(value, path);

const readReactionList: Reader<{ reactions: MessageReaction[] }> = record<{ reactions: MessageReaction[] }>({ reactions: readReactions });
const readReactionsAnswer: Reader<ReactionsAnswer> = orEmpty(readReactionList);
const readPinAnswer = orEmpty(readChannelMessage);
const conversationList = entries(readConversationSummary, 'conversation');
const conversationPage = pageReader(readConversationMessage);
const channelPage = pageReader(readChannelMessage);
const channelContext = contextReader(readChannelMessage);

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
  getAll: () => sendAndRead(conversationList, c.getAll),
  getConversation: (conversationId: string) => sendAndRead(readConversationSummary, c.getConversation, { conversationId }),
  createDirectConversation: (userId: string) => sendAndRead(readConversationSummary, c.createDirectConversation, { userId }),
  createGroupConversation: (body: { memberUserIds: string[]; name?: string }) =>
    sendAndRead(readConversationSummary, c.createGroupConversation, {}, { body }),
  addMembers: (conversationId: string, body: { userIds: string[]; name?: string }) =>
    sendAndRead(readConversationSummary, c.addMembers, { conversationId }, { body }),
  updateConversation: (conversationId: string, body: { name: string }) =>
    sendAndRead(readConversationSummary, c.updateConversation, { conversationId }, { body }),
  getMessages: (conversationId: string, before?: string, limit: number = defaultMessagePageLimit) =>
    sendAndRead(conversationPage, c.getMessages, { conversationId }, { query: { before, limit } }),
  sendMessage: (conversationId: string, body: ConversationMessageBody) =>
    sendAndRead(readConversationMessage, c.sendMessage, { conversationId }, { body }),
  reportMessage: (conversationId: string, messageId: string, body?: ReportBody) =>
    sendForNothing(c.reportMessage, { conversationId, messageId }, { body: reportBody(body) }),
  clearAllReactions: (conversationId: string, messageId: string) =>
    sendForNothing(c.clearAllReactions, { conversationId, messageId }),
  getReactionDetails: (conversationId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionDetails, c.getReactionDetails, { conversationId, messageId }, { query: key }),
  addReaction: (conversationId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionsAnswer, c.addReaction, { conversationId, messageId }, { body: key }),
  removeReaction: (conversationId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionsAnswer, c.removeReaction, { conversationId, messageId }, { body: key }),
  getVoiceParticipants: (conversationId: string) => sendAndRead(readVoiceParticipantList, c.getVoiceParticipants, { conversationId }),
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
    sendAndRead(channelPage, m.getMessages, { channelId }, { query: { before, limit } }),
  getMessageContext: (channelId: string, messageId: string, before: number = defaultContextCount, after: number = defaultContextCount) =>
    sendAndRead(channelContext, m.getMessageContext, { channelId, messageId }, { query: { before, after } }),
  createAttachmentUploadSession: (channelId: string, body: UploadRequest) =>
    sendAndRead(readUploadSession, m.createAttachmentUploadSession, { channelId }, { body }),
  getAttachmentAccessUrl: (channelId: string, messageId: string, attachmentId: string) =>
    sendAndRead(readAccessUrl, m.getAttachmentAccessUrl, { channelId, messageId, attachmentId }),
  send: (channelId: string, body: ChannelMessageBody) => sendAndRead(readChannelMessage, m.send, { channelId }, { body }),
  executeCommand: (channelId: string, body: { commandId: string; rawInput: string }) =>
    sendForNothing(m.executeCommand, { channelId }, { body }),
  edit: (channelId: string, messageId: string, content: string, options?: { suppressLinkPreview?: boolean }) =>
    sendAndRead(readChannelMessage, m.edit, { channelId, messageId }, {
      body: options?.suppressLinkPreview ? { content, suppressLinkPreview: true } : { content },
    }),
  delete: (channelId: string, messageId: string) => sendForNothing(m.delete, { channelId, messageId }),
  report: (channelId: string, messageId: string, body?: ReportBody) =>
    sendForNothing(m.report, { channelId, messageId }, { body: reportBody(body) }),
  clearAllReactions: (channelId: string, messageId: string) => sendForNothing(m.clearAllReactions, { channelId, messageId }),
  getReactionDetails: (channelId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionDetails, m.getReactionDetails, { channelId, messageId }, { query: key }),
  addReaction: (channelId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionsAnswer, m.addReaction, { channelId, messageId }, { body: key }),
  removeReaction: (channelId: string, messageId: string, key: ReactionKey) =>
    sendAndRead(readReactionsAnswer, m.removeReaction, { channelId, messageId }, { body: key }),
  removeUserReaction: (channelId: string, messageId: string, userId: string, key: ReactionKey) =>
    sendAndRead(readReactionList, m.removeUserReaction, { channelId, messageId, userId }, { body: key }),
  updateReadState: (channelId: string, body: { lastReadMessageId: string }) =>
    sendAndRead(readReadState, m.updateReadState, { channelId }, { body }),
  getPins: (channelId: string) => send<unknown>(m.getPins, { channelId }),
  pin: (channelId: string, messageId: string) => sendAndRead(readPinAnswer, m.pin, { channelId, messageId }),
  unpin: (channelId: string, messageId: string) => sendAndRead(readPinAnswer, m.unpin, { channelId, messageId }),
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
  resolve: (url: string, signal?: AbortSignal) => sendAndRead(readLinkPreview, routes.linkPreviewApi.resolve, {}, { body: { url }, signal }),
};
