import type { Presence } from '../../records';
import {
  entries,
  readCustomEmojiList,
  readFriendsOverview,
  readInvitePreview,
  readServer,
  readUploadSession,
  readUser,
  readUserProfileSummary,
  readUserNote,
  readUserSearchResult,
} from '../../records';
import { send, sendAndRead, sendForNothing } from '../client';
import { routes } from '../routes';
import type { ObjectKeyBody, UploadRequest } from './shared';

// Invite codes come from links and deep links: `send` puts each into the path
// as one percent-encoded segment, so no code can reach another route.
export const inviteApi = {
  get: (code: string) => sendAndRead(readInvitePreview, routes.inviteApi.get, { code }),
  join: (code: string) => sendAndRead(readServer, routes.inviteApi.join, { code }),
};

export type UpdateMeBody = { status: Presence } | { displayName: string } | { allowDirectMessagesFromNonFriends: boolean };

const u = routes.userApi;
const searchResults = entries(readUserSearchResult, 'user');

export const userApi = {
  updateMe: (body: UpdateMeBody) => sendAndRead(readUser, u.updateMe, {}, { body }),
  createAvatarUploadSession: (body: UploadRequest) => sendAndRead(readUploadSession, u.createAvatarUploadSession, {}, { body }),
  finalizeAvatarUpload: (body: ObjectKeyBody) => sendAndRead(readUser, u.finalizeAvatarUpload, {}, { body }),
  deleteAvatar: () => sendAndRead(readUser, u.deleteAvatar),
  getEmojis: () => sendAndRead(readCustomEmojiList, u.getEmojis),
  getProfileSummary: (userId: string) => sendAndRead(readUserProfileSummary, u.getProfileSummary, { userId }),
  getNote: (userId: string) => sendAndRead(readUserNote, u.getNote, { userId }),
  saveNote: (userId: string, content: string) => sendAndRead(readUserNote, u.saveNote, { userId }, { body: { content } }),
};

const f = routes.friendsApi;

export const friendsApi = {
  getOverview: () => sendAndRead(readFriendsOverview, f.getOverview),
  search: (query: string) => sendAndRead(searchResults, f.search, {}, { query: { q: query } }),
  sendRequest: (targetUserId: string) => send<unknown>(f.sendRequest, {}, { body: { targetUserId } }),
  acceptRequest: (friendshipId: string) => send<unknown>(f.acceptRequest, { friendshipId }),
  rejectRequest: (friendshipId: string) => sendForNothing(f.rejectRequest, { friendshipId }),
  cancelRequest: (friendshipId: string) => sendForNothing(f.cancelRequest, { friendshipId }),
  removeFriend: (userId: string) => sendForNothing(f.removeFriend, { userId }),
  blockUser: (targetUserId: string) => send<unknown>(f.blockUser, {}, { body: { targetUserId } }),
  unblockUser: (userId: string) => sendForNothing(f.unblockUser, { userId }),
};
