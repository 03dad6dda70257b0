export { api, buildPath, InvalidPathParameterError, isPlatformBanAnswer, send, sendAndRead, sendForNothing, type SendOptions } from './client';
export { routes, listRoutes, type HttpMethod, type RouteDefinition, type RouteGroup } from './routes';
export { authApi, legalApi, type LoginBody, type RegisterBody } from './groups/auth';
export { serverApi, defaultMemberDirectoryLimit } from './groups/server';
export type {
  ChannelLayoutBody,
  CreateChannelBody,
  CreateEmojiBody,
  CreateInviteBody,
  DirectInviteAnswer,
  MemberBanBody,
  MemberTimeoutBody,
  RoleBody,
  UpdateChannelBody,
} from './groups/server';
export { friendsApi, inviteApi, userApi, type UpdateMeBody } from './groups/people';
export {
  conversationApi,
  defaultContextCount,
  defaultMessagePageLimit,
  linkPreviewApi,
  messageApi,
  type ChannelMessageBody,
  type ConversationMessageBody,
  type MessageSearchParams,
  type ReactionsAnswer,
} from './groups/messages';
export { notificationApi, type MarkReadBody, type NotificationCenter } from './groups/notifications';
export type { ObjectKeyBody, ReportBody, UploadRequest } from './groups/shared';
