// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { useAuthStore } from '../session/authStore';
import { makeChannel, makeMessage, makeNotification, makeParticipant, makeServer } from '../test/storeFactories';
import {
  presencePreferenceKey,
  useChannelMessageStore,
  useConversationStore,
  useExternalLinkStore,
  useFriendsStore,
  useMemberPopoutStore,
  useNotificationStore,
  usePresenceStore,
  useProfileModalStore,
  useReadStateStore,
  useRealtimeStore,
  useServerStore,
  useToastStore,
  useVoiceStore,
  useWorkspaceStore,
} from './index';

beforeEach(() => {
  localStorage.clear();
});

describe('log-out', () => {
  it('empties every session store and leaves the notification, toast and request stores as they are', async () => {
    useAuthStore.getState().setAuth(
      {
        id: 'me',
        username: 'me',
        displayName: 'Me',
        email: 'me@example.test',
        avatarUrl: null,
        status: 'online',
        isPlatformAdmin: false,
        allowDirectMessagesFromNonFriends: true,
      },
      'access',
      'refresh',
    );
    usePresenceStore.getState().setPreference('dnd');
    useServerStore.getState().setServers([makeServer()]);
    useServerStore.getState().setChannels('server-1', [makeChannel()]);
    useChannelMessageStore.getState().appendMessage(makeMessage());
    useConversationStore.getState().setActiveConversation('c');
    useFriendsStore.getState().setSearchQuery('x');
    useVoiceStore.getState().upsertChannelParticipant('voice', makeParticipant());
    useReadStateStore.getState().incrementFromMessage('c', 'm', 't');
    useRealtimeStore.getState().setStatus('connected');
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useNotificationStore.getState().applyCenterSnapshot({ notifications: [makeNotification()], channelTagCounts: {}, unreadCount: 1 });
    useToastStore.setState({ toasts: [{ id: 't', message: 'kept', type: 'info' }] });
    useMemberPopoutStore.getState().openPopout({
      serverId: 's',
      userId: 'u',
      anchorRect: { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 },
      source: 'member-list',
    });
    useProfileModalStore.getState().openProfile({ userId: 'u', serverId: null });
    useExternalLinkStore.getState().requestLinkOpen({ title: null, url: 'https://a.test', host: 'a.test' });

    await useAuthStore.getState().logout();

    expect(localStorage.getItem(presencePreferenceKey)).toBeNull();
    expect(usePresenceStore.getState().preference).toBe('online');
    expect(useServerStore.getState()).toMatchObject({ servers: [], channels: {} });
    expect(useChannelMessageStore.getState().messages).toEqual({});
    expect(useConversationStore.getState().activeConversationId).toBeNull();
    expect(useFriendsStore.getState().searchQuery).toBe('');
    expect(useVoiceStore.getState().channelParticipants).toEqual({});
    expect(useReadStateStore.getState().counts).toEqual({});
    expect(useRealtimeStore.getState().status).toBe('disconnected');
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');

    expect(useNotificationStore.getState().unreadCount).toBe(1);
    expect(useToastStore.getState().toasts).toHaveLength(1);
    expect(useMemberPopoutStore.getState().popout).not.toBeNull();
    expect(useProfileModalStore.getState().profile).not.toBeNull();
    expect(useExternalLinkStore.getState().pendingLink).not.toBeNull();
  });
});
