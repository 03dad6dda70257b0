import type {
  CustomEmoji,
  FriendsOverview,
  InvitePreview,
  Presence,
  Server,
  UploadSession,
  User,
  UserNote,
  UserProfileSummary,
  UserSearchResult,
} from '../../records';
import { send, sendForNothing } from '../client';
import { routes } from '../routes';
import type { ObjectKeyBody, UploadRequest } from './shared';

// Invite codes come from links and deep links: `send` puts each into the path
// as one percent-encoded segment, so no code can reach another route.
export const inviteApi = {
  get: (code: string) => send<InvitePreview>(routes.inviteApi.get, { code }),
  join: (code: string) => send<Server>(routes.inviteApi.join, { code }),
};

export type UpdateMeBody = { status: Presence } | { displayName: string } | { allowDirectMessagesFromNonFriends: boolean };

const u = routes.userApi;

export const userApi = {
  updateMe: (body: UpdateMeBody) => send<User>(u.updateMe, {}, { body }),
  createAvatarUploadSession: (body: UploadRequest) => send<UploadSession>(u.createAvatarUploadSession, {}, { body }),
  finalizeAvatarUpload: (body: ObjectKeyBody) => send<User>(u.finalizeAvatarUpload, {}, { body }),
  deleteAvatar: () => send<User>(u.deleteAvatar),
  getEmojis: () => send<CustomEmoji[]>(u.getEmojis),
  getProfileSummary: (userId: string) => send<UserProfileSummary>(u.getProfileSummary, { userId }),
  getNote: (userId: string) => send<UserNote>(u.getNote, { userId }),
  saveNote: (userId: string, content: string) => send<UserNote>(u.saveNote, { userId }, { body: { content } }),
};

const f = routes.friendsApi;

export const friendsApi = {
  getOverview: () => send<FriendsOverview>(f.getOverview),
  search: (query: string) => send<UserSearchResult[]>(f.search, {}, { query: { q: query } }),
  sendRequest: (targetUserId: string) => send<unknown>(f.sendRequest, {}, { body: { targetUserId } }),
  acceptRequest: (friendshipId: string) => send<unknown>(f.acceptRequest, { friendshipId }),
  rejectRequest: (friendshipId: string) => sendForNothing(f.rejectRequest, { friendshipId }),
  cancelRequest: (friendshipId: string) => sendForNothing(f.cancelRequest, { friendshipId }),
  removeFriend: (userId: string) => sendForNothing(f.removeFriend, { userId }),
  blockUser: (targetUserId: string) => send<unknown>(f.blockUser, {}, { body: { targetUserId } }),
  unblockUser: (userId: string) => sendForNothing(f.unblockUser, { userId }),
};
