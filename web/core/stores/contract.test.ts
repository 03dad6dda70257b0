// What the social, voice, administration and members screens rely on of the
// shared stores. A rename here would break them silently, so it fails here.
import { describe, expect, it } from 'vitest';
import * as stores from './index';

type StoreHook = { getState: () => Record<string, unknown>; setState: unknown; subscribe: unknown };

const fields: Record<string, string[]> = {
  usePresenceStore: ['preference'],
  useWorkspaceStore: ['activeWorkspace', 'selectedFriendId', 'selectedConversationId', 'selectedDirectContact'],
  useServerStore: [
    'servers', 'activeServerId', 'activeChannelId', 'activeTextChannelId', 'categories', 'channels', 'members',
    'memberDirectory', 'memberDirectoryState', 'roles', 'commands',
  ],
  useReadStateStore: ['counts'],
  useNotificationStore: ['notifications', 'channelTagCounts', 'unreadCount'],
  useConversationStore: ['activeConversationId', 'summaries', 'messages', 'hasMore', 'oldestId', 'loading'],
  useFriendsStore: [
    'friends', 'incomingRequests', 'outgoingRequests', 'blockedUsers', 'blockedByUsers', 'overviewLoaded', 'overviewLoading',
    'searchQuery', 'searchResults', 'searchLoading',
  ],
  useVoiceStore: [
    'activeScope', 'activeChannelId', 'activeConversationId', 'room', 'participants', 'channelParticipants',
    'conversationParticipants', 'isMuted', 'isServerMuted', 'canPublishMicrophone', 'canShareScreen', 'manualMutePreference',
    'pushToTalkPressed', 'isDeafened', 'connecting', 'connectionQuality', 'screenShares', 'activeScreenShareUserId',
    'screenShareStarting', 'screenShareModalOpen', 'screenSharePreferences',
  ],
  useRealtimeStore: ['status', 'latencyMs', 'typing'],
  useMemberPopoutStore: ['popout'],
  useProfileModalStore: ['profile'],
};

const actions: Record<string, string[]> = {
  usePresenceStore: ['setPreference'],
  useWorkspaceStore: ['setActiveWorkspace', 'setSelectedConversationId', 'setSelectedDirectContact'],
  useServerStore: [
    'addServer', 'updateServer', 'removeServer', 'setActiveServer', 'setActiveChannel', 'setActiveTextChannel', 'setCategories',
    'setChannels', 'setRoles', 'setMembers', 'setMemberDirectoryPage', 'appendMemberDirectoryPage', 'setMemberDirectoryLoading',
    'updateMemberRoles', 'updateMemberMute', 'updateMemberTimeout', 'updateMemberMentionsEnabled',
  ],
  useReadStateStore: ['clearCount'],
  useNotificationStore: ['markConversationNotificationsAsRead'],
  useConversationStore: [
    'setActiveConversation', 'setConversationSummaries', 'upsertConversationSummary', 'setMessages', 'prependMessages',
    'appendMessage', 'setLoading', 'updateMessage', 'setConversationMessageReactions', 'deleteMessage',
  ],
  useFriendsStore: ['applyOverview', 'setSearchQuery', 'setSearchResults', 'setSearchLoading', 'reset'],
  useVoiceStore: [
    'setRoom', 'setActiveChannel', 'setActiveConversation', 'setParticipants', 'addParticipant', 'removeParticipant',
    'updateParticipant', 'setChannelParticipantsSnapshot', 'setConversationParticipantsSnapshot', 'upsertChannelParticipant',
    'removeChannelParticipant', 'upsertConversationParticipant', 'removeConversationParticipant', 'setMuted', 'setServerMuted',
    'setSessionPublishCapabilities', 'setManualMutePreference', 'setPushToTalkPressed', 'setDeafened', 'setConnecting',
    'setConnectionQuality', 'setActiveScreenShare', 'setScreenShareStarting', 'setScreenShareModalOpen',
    'setScreenSharePreferences', 'setScreenShares', 'resetConnection', 'resetAll',
  ],
  useMemberPopoutStore: ['openPopout', 'closePopout'],
  useProfileModalStore: ['openProfile', 'closeProfile'],
};

function hook(name: string): StoreHook {
  return (stores as unknown as Record<string, StoreHook>)[name] as StoreHook;
}

describe('the shared stores', () => {
  it.each(Object.keys(fields))('%s is a store with getState, setState and subscribe', (name) => {
    const store = hook(name);
    expect(typeof store).toBe('function');
    expect(typeof store.getState).toBe('function');
    expect(typeof store.setState).toBe('function');
    expect(typeof store.subscribe).toBe('function');
  });

  it.each(Object.entries(fields))('%s holds its fields', (name, names) => {
    const state = hook(name).getState();
    for (const field of names) expect(Object.hasOwn(state, field), `${name}.${field}`).toBe(true);
  });

  it.each(Object.entries(actions))('%s offers its actions', (name, names) => {
    const state = hook(name).getState();
    for (const action of names) expect(typeof state[action], `${name}.${action}`).toBe('function');
  });

  it('the initial values are the documented ones', () => {
    expect(stores.usePresenceStore.getState().preference).toBe('online');
    expect(stores.useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(stores.useRealtimeStore.getState()).toMatchObject({ status: 'disconnected', latencyMs: null, typing: {} });
    expect(stores.useFriendsStore.getState()).toMatchObject({ searchQuery: '', searchResults: [], searchLoading: false });
    expect(stores.useVoiceStore.getState()).toMatchObject({ connectionQuality: 'unknown', isServerMuted: false, screenShareModalOpen: false });
    expect(stores.defaultScreenSharePreferences).toEqual({ resolution: '1080p', frameRate: 30, includeAudio: false, contentHint: 'text' });
  });

  it.each(['normalizePresence', 'effectivePresence', 'presenceAppearance', 'applyPresencePreference', 'loadServerBundle'])(
    '%s is exported as a function',
    (name) => {
      expect(typeof (stores as Record<string, unknown>)[name]).toBe('function');
    },
  );

  it('toast offers success, error and info', () => {
    for (const kind of ['success', 'error', 'info'] as const) expect(typeof stores.toast[kind]).toBe('function');
  });
});
