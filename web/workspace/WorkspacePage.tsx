import { useEffect, useMemo, useRef, useState } from 'react';
import { ChannelSidebar } from '../admin/sidebar/ChannelSidebar';
import { EmptyServerShell } from '../admin/create/EmptyServerShell';
import { ServerDock } from '../admin/dock/ServerDock';
import { stopSignalR } from '../chat';
import { NotificationLauncher } from '../chat/notifications/NotificationLauncher';
import { UserSettingsHost } from '../members/settings/UserSettingsHost';
import { buildFriendContacts } from '../social/contacts';
import { ConversationInbox } from '../social/ConversationInbox';
import { ConversationMemberPicker } from '../social/ConversationMemberPicker';
import { ConversationPanel } from '../social/ConversationPanel';
import { FriendsPanel } from '../social/FriendsPanel';
import { MemberPopout } from '../social/MemberPopout';
import { UserProfileModal } from '../social/UserProfileModal';
import { ProfileCard } from '../voice/ProfileCard';
import { ScreenShareModal } from '../voice/ScreenShareModal';
import { translate, useI18n } from '../core/i18n';
import type { AppNotification } from '../core/notifications/records';
import type { Channel, Server, ServerMember } from '../core/records';
import { MembersAside } from './MembersAside';
import { useAuthStore } from '../core/session';
import {
  toast,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useServerStore,
  useWorkspaceStore,
} from '../core/stores';
import { ServerCenterPanel } from './ServerCenterPanel';
import { firstTopic, nextConversationChoice, selectedContactOf, sortConversations } from './derived';
import { goHome, openDirectMessage } from './friendsNavigation';
import { joinInvite } from './inviteJoin';
import { preloadInvitableMembers } from './memberPreload';
import { openNotification } from './notificationOpening';
import { createGroup, inviteToServer, updateBlockedUser, type GroupRequest } from './peopleActions';
import { leaveVoice, openChannel, openServer, reloadServer, shownChannelChanged } from './serverNavigation';
import { refreshFriendsOverview, retryServerList, runStartSequence } from './startSequence';
import './standIns.css';
import './workspace.css';
import { PanelErrorBoundary } from '../core/ui/PanelErrorBoundary';

const noChannels: Channel[] = [];
// Outside the friends workspace nobody here needs the member lists: presence changes then leave the page alone.
const noMemberLists: Record<string, ServerMember[]> = {};

// Clicks must not end in unhandled rejections: a server that would not open says so.
function reportOpenFailure(error: unknown): void {
  console.warn('[app] opening a server failed', error);
  toast.error(translate('app.page.serverOpenFailed'));
}

function reportRefreshFailure(error: unknown): void {
  console.warn('[app] reloading a server failed', error);
}

/** The signed-in user's screen: the server and friends workspaces over one bottom rail. */
export function WorkspacePage() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const activeWorkspace = useWorkspaceStore((state) => state.activeWorkspace);
  const shownTextChannelId = useServerStore((state) => {
    const serverId = state.activeServerId;
    const channel = serverId ? state.channels[serverId]?.find((entry) => entry.id === state.activeChannelId) : undefined;
    return channel?.type === 'text' ? channel.id : null;
  });
  const shownChannelId = activeWorkspace === 'server' ? shownTextChannelId : null;
  useEffect(() => shownChannelChanged(shownChannelId), [shownChannelId]);
  useEffect(() => () => shownChannelChanged(null), []);
  const selectedConversationId = useWorkspaceStore((state) => state.selectedConversationId);
  const draftContact = useWorkspaceStore((state) => state.selectedDirectContact);
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const channels = useServerStore((state) => (state.activeServerId ? (state.channels[state.activeServerId] ?? noChannels) : noChannels));
  const activeTextChannelId = useServerStore((state) => state.activeTextChannelId);
  const friends = useFriendsStore((state) => state.friends);
  const summaries = useConversationStore((state) => state.summaries);

  const [loading, setLoading] = useState(true);
  const [serversFailed, setServersFailed] = useState(false);
  const [retryingServers, setRetryingServers] = useState(false);
  const [screenShareOpen, setScreenShareOpen] = useState(false);
  const [groupOpen, setGroupOpen] = useState(false);
  const [groupCreating, setGroupCreating] = useState(false);
  const needsMemberLists = activeWorkspace === 'friends' || groupOpen;
  const members = useServerStore((state) => (needsMemberLists ? state.members : noMemberLists));
  const memberCount = useServerStore((state) => (state.activeServerId ? (state.members[state.activeServerId]?.length ?? 0) : 0));
  const mounted = useRef(false);
  const preloading = useRef(new Set<string>());
  // Signed in, the keyboard starts in the workspace: the sign-in form that
  // held focus is gone, and focus left on the page's body reaches nothing.
  const page = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const active = document.activeElement;
    if (!loading && (!active || active === document.body)) page.current?.focus({ preventScroll: true });
  }, [loading]);
  const stillWanted = () => mounted.current;

  useEffect(() => {
    mounted.current = true;
    const current = () => mounted.current;
    runStartSequence(current)
      .then(
        (result) => {
          if (result && !result.serversLoaded) setServersFailed(true);
        },
        (error: unknown) => console.warn('[app] workspace start failed', error),
      )
      .finally(() => {
        if (current()) setLoading(false);
      });
    return () => {
      mounted.current = false;
      useNotificationStore.getState().reset();
      stopSignalR().catch((error: unknown) => console.warn('[app] stopping the hub failed', error));
    };
  }, []);

  useEffect(() => {
    preloadInvitableMembers(servers, preloading.current, () => mounted.current);
  }, [servers]);

  const conversations = useMemo(() => sortConversations(summaries), [summaries]);

  useEffect(() => {
    const choice = nextConversationChoice(conversations, selectedConversationId, draftContact);
    if (choice) useWorkspaceStore.getState().setSelectedConversationId(choice.conversationId);
  }, [conversations, selectedConversationId, draftContact]);

  const contacts = useMemo(() => buildFriendContacts(friends, servers, members), [friends, servers, members]);
  const selectedContact = useMemo(
    () =>
      selectedContactOf({
        draft: draftContact,
        selectedConversationId,
        summaries,
        contacts,
        currentUserId: user?.id ?? null,
        servers,
        members,
      }),
    [draftContact, selectedConversationId, summaries, contacts, user, servers, members],
  );
  const activeServer = servers.find((server) => server.id === activeServerId) ?? null;
  const focusText = firstTopic(channels) ?? t('app.page.serverFocusDefault');

  // The dock waits for these: its settings open only on a server that did open.
  const selectServerFromDock = (server: Server) =>
    openServer(server.id).then(
      () => undefined,
      (error: unknown) => {
        reportOpenFailure(error);
        throw error;
      },
    );
  const refreshServerFromDock = (serverId: string) => reloadServer(serverId).catch(reportRefreshFailure);
  const leaveVoiceChannel = () => {
    leaveVoice().catch((error: unknown) => console.warn('[app] leaving voice failed', error));
  };
  const openNotificationPlace = (notification: AppNotification) => openNotification(notification).catch(reportOpenFailure);
  const selectConversation = (conversationId: string) => useWorkspaceStore.getState().setSelectedConversationId(conversationId);

  const retryServers = async () => {
    setRetryingServers(true);
    const loaded = await retryServerList(stillWanted);
    if (!mounted.current) return;
    setRetryingServers(false);
    setServersFailed(!loaded);
  };

  const submitGroup = async (request: GroupRequest) => {
    setGroupCreating(true);
    try {
      const created = await createGroup(request);
      if (created && mounted.current) setGroupOpen(false);
    } finally {
      if (mounted.current) setGroupCreating(false);
    }
  };

  if (loading) {
    return (
      <div className="loading-screen">
        <div className="loading-card">
          <span className="section-kicker">{t('app.page.loading.kicker')}</span>
          <h1 className="loading-title">{t('app.page.loading.title')}</h1>
          <p className="loading-body">{t('app.page.loading.body')}</p>
          <span className="loading-status">{t('app.page.loading.status')}</span>
        </div>
      </div>
    );
  }

  const inFriends = activeWorkspace === 'friends';

  return (
    <div className="workspace-page" ref={page} tabIndex={-1} data-focus-start="">
      <div className={`workspace-grid is-${inFriends ? 'friends' : 'server'}`}>
        {inFriends ? (
          <PanelErrorBoundary name="inbox" className="members-panel abyss-panel">
            <ConversationInbox
              conversations={conversations}
              selectedConversationId={selectedConversationId}
              selectedDraftContact={draftContact}
              onSelectConversation={selectConversation}
            />
          </PanelErrorBoundary>
        ) : (
          <aside className="members-panel abyss-panel">
            {activeServer ? (
              <PanelErrorBoundary name="members" resetKey={activeServer.id}>
                <MembersAside server={activeServer} onRefreshServer={() => reloadServer(activeServer.id).catch(reportRefreshFailure)} />
              </PanelErrorBoundary>
            ) : (
              <div className="members-scroll">
                <div className="member-placeholder">
                  <span className="member-placeholder-mark" aria-hidden="true">
                    QV
                  </span>
                  <strong>{t('app.page.memberPlaceholder.title')}</strong>
                  <p>{t('app.page.memberPlaceholder.body')}</p>
                </div>
              </div>
            )}
          </aside>
        )}

        <div className="workspace-center">
          {inFriends ? (
            user ? (
              <PanelErrorBoundary name="conversation" className="center-panel abyss-panel" resetKey={selectedConversationId ?? draftContact?.userId}>
                <ConversationPanel
                  currentUser={user}
                  selectedConversationId={selectedConversationId}
                  selectedDraftContact={draftContact}
                  availableFriends={contacts}
                  onRefreshOverview={() => refreshFriendsOverview()}
                  onJoinInvite={joinInvite}
                  onSelectConversation={selectConversation}
                />
              </PanelErrorBoundary>
            ) : null
          ) : activeServer ? (
            <ServerCenterPanel
              focusText={focusText}
              memberCount={memberCount}
              activeTextChannelId={activeTextChannelId}
              onLeaveVoiceChannel={leaveVoiceChannel}
              onOpenScreenShareModal={() => setScreenShareOpen(true)}
            />
          ) : (
            <div className="center-empty-panel abyss-panel">
              {serversFailed ? (
                <div className="center-retry" role="alert">
                  <h2 className="center-panel-title">{t('app.page.serversFailed.title')}</h2>
                  <p className="center-panel-subtitle">{t('app.page.serversFailed.body')}</p>
                  <button type="button" className="primary-button-inline" disabled={retryingServers} onClick={() => void retryServers()}>
                    {retryingServers ? t('common.loading') : t('common.retry')}
                  </button>
                </div>
              ) : (
                <EmptyServerShell />
              )}
            </div>
          )}
        </div>

        {inFriends ? (
          <PanelErrorBoundary name="friends" className="channel-panel abyss-panel">
            <FriendsPanel
              selectedContact={selectedContact}
              onRefreshOverview={() => refreshFriendsOverview()}
              onOpenDirectMessage={openDirectMessage}
              onCreateGroup={() => setGroupOpen(true)}
            />
          </PanelErrorBoundary>
        ) : activeServer ? (
          <PanelErrorBoundary name="channels" className="channel-panel abyss-panel" resetKey={activeServer.id}>
            <ChannelSidebar
              server={activeServer}
              onSelectChannel={openChannel}
              onOpenDirectMessage={openDirectMessage}
              onInviteToServer={inviteToServer}
              onUpdateBlockedUser={updateBlockedUser}
              // The sidebar tells a failed reload apart (a refused layout is rolled back then).
              onRefreshStructure={() => reloadServer(activeServer.id)}
            />
          </PanelErrorBoundary>
        ) : (
          <aside className="channel-panel abyss-panel">
            <div className="channel-summary">
              <span className="section-kicker">{t('app.page.channelPlaceholder.kicker')}</span>
              <strong>{t('app.page.channelPlaceholder.title')}</strong>
              <p>{t('app.page.channelPlaceholder.body')}</p>
            </div>
          </aside>
        )}

        <div className="workspace-bottom-rail">
          <NotificationLauncher onOpenNotification={openNotificationPlace} />
          <ServerDock
            activeWorkspace={activeWorkspace}
            onSelectHome={goHome}
            onSelectServer={selectServerFromDock}
            onRefreshServerStructure={refreshServerFromDock}
          />
          <ProfileCard onOpenScreenShareModal={() => setScreenShareOpen(true)} />
        </div>
      </div>

      {screenShareOpen ? <ScreenShareModal onClose={() => setScreenShareOpen(false)} /> : null}
      {groupOpen ? (
        <ConversationMemberPicker
          title={t('app.page.groupModal.title')}
          description={t('app.page.groupModal.description')}
          confirmLabel={t('app.page.groupModal.confirm')}
          contacts={contacts}
          submitting={groupCreating}
          onClose={() => setGroupOpen(false)}
          onSubmit={(request) => void submitGroup(request)}
        />
      ) : null}
      <MemberPopout />
      <UserProfileModal />
      <UserSettingsHost />
    </div>
  );
}
