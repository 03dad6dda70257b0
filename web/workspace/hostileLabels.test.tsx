// Every component that shows a user-controlled label, rendered with every
// line of the hostile table: no direction control or invisible format
// character reaches the page (text, tooltip, accessible name, placeholder),
// the label shows in its one form, isolated, and right-to-left names keep
// every letter.
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConversationInbox } from '../social/ConversationInbox';
import { ConversationMemberPicker } from '../social/ConversationMemberPicker';
import { ConversationPanel } from '../social/ConversationPanel';
import { sharedServerLabel } from '../social/contacts';
import { ConversationComposer } from '../social/conversation/ConversationComposer';
import { conversationTexts } from '../social/conversation/conversationTexts';
import { conversationHeaderTitle } from '../social/conversationTitles';
import { MemberPopout } from '../social/MemberPopout';
import { MessageAttachments } from '../chat/attachments/MessageAttachments';
import { buildMentionSuggestions } from '../chat/mentions/mentionSuggestions';
import { MentionPopover } from '../chat/mentions/MentionPopover';
import { SlashCommandPopover } from '../chat/composer/SlashCommandPopover';
import { MessageComposer } from '../chat/composer/MessageComposer';
import { ChatPanel } from '../chat/panel/ChatPanel';
import { InlineLink } from '../chat/message/InlineLink';
import { LinkPreviewCard } from '../chat/message/LinkPreviewCard';
import { MessageContent } from '../chat/message/MessageContent';
import { MessageRow } from '../chat/message/MessageRow';
import { NotificationEntry } from '../chat/notifications/NotificationEntry';
import { notificationChannelName, notificationServerName } from '../chat/notifications/notificationText';
import { typingText } from '../chat/panel/TypingIndicator';
import { ReactionDetailRow } from '../chat/reactions/ReactionDetailRow';
import { ReactionDetailsModal } from '../chat/reactions/ReactionDetailsModal';
import { ReactionPicker } from '../chat/reactions/ReactionPicker';
import { reactionLabel } from '../chat/reactions/optimisticReaction';
import { hubEventHandlers } from '../chat/realtime/hubHandlers';
import { ServerExitDialog } from '../admin/exit/ServerExitDialog';
import { InviteModal } from '../admin/invites/InviteModal';
import { ServerSettingsModal } from '../admin/settings/ServerSettingsModal';
import { RoleList } from '../admin/roles/RoleList';
import { VoiceDragPreview } from '../admin/sidebar/voice/VoiceDragPreview';
import { VoiceUsersContext } from '../admin/sidebar/voice/VoiceUsersContext';
import { ScreenShareModal } from '../voice/ScreenShareModal';
import { ChannelSidebar } from '../admin/sidebar/ChannelSidebar';
import { ServerDock } from '../admin/dock/ServerDock';
import { DockContextMenu } from '../admin/dock/DockContextMenu';
import { IncomingRequestsSection } from '../social/friends/RequestSections';
import { SelectedPersonSection } from '../social/friends/SelectedPersonSection';
import { ProfileFriendsTab, ProfileServersTab } from '../social/ProfileLists';
import { MessageSearchResultItem } from '../chat/tools/MessageSearchResultItem';
import { PinnedMessageItem } from '../chat/tools/PinnedMessageItem';
import { VoiceStage } from '../voice/VoiceStage';
import { notificationBody, notificationTitle } from '../core/notifications/desktopText';
import { LayoutDragPreview } from '../admin/layout/LayoutDragPreview';
import { ComposerAttachmentChips } from '../chat/attachments/ComposerAttachmentChips';
import { ImagePreviewModal } from '../chat/attachments/ImagePreviewModal';
import { ScreenShareView } from '../voice/ScreenShareView';
import { CompactOverridesEditor } from '../admin/channels/CompactOverridesEditor';
import { ConversationMessageRow } from '../social/conversation/ConversationMessageRow';
import { ProfileCard } from '../voice/ProfileCard';
import { ChannelCreateDialog } from '../admin/channels/ChannelCreateDialog';
import { ModerationDialog } from '../members/menu/ModerationDialogs';
import { ChannelManageDialog } from '../admin/channels/ChannelManageDialog';
import { ServerBansTab } from '../admin/settings/moderation/ServerBansTab';
import { ServerModerationTab } from '../admin/settings/moderation/ServerModerationTab';
import { ServerInvitesTab } from '../admin/settings/invites/ServerInvitesTab';
import { DmInviteCard } from '../social/invites/DmInviteCard';
import { invitePreviewCache } from '../social/invites/invitePreviewCache';
import { VoiceUserMenu } from '../admin/sidebar/voice/VoiceUserMenu';
import { ServerNotificationSettingsTab } from '../members/settings/ServerNotificationSettingsTab';
import { GeneralTab } from '../admin/settings/general/GeneralTab';
import { ProfileSettingsTab } from '../members/settings/ProfileSettingsTab';
import { ServerEmojisTab } from '../admin/settings/emojis/ServerEmojisTab';
import { MessageSearchPanel } from '../chat/tools/MessageSearchPanel';
import { UserProfileModal } from '../social/UserProfileModal';
import { ServerRolesTab } from '../admin/roles/ServerRolesTab';
import { ServerPermissionsTab } from '../admin/overrides/ServerPermissionsTab';
import { MemberContextMenu } from '../members/menu/MemberContextMenu';
import { MemberCard } from '../members/panel/MemberCard';
import { MembersPanel } from '../members/panel/MembersPanel';
import { ServerCenterPanel } from './ServerCenterPanel';
import { conversationApi, inviteApi, messageApi, serverApi, userApi } from '../core/api';
import { avatarInitial, isolateText, labelText, type LabelKind } from '../core/format';
import { translate } from '../core/i18n';
import { ExternalLinkModal } from '../core/shell/ExternalLinkModal';
import { ToastStack } from '../core/shell/ToastStack';
import { useAuthStore } from '../core/session';
import {
  useChannelMessageStore,
  useConversationStore,
  useExternalLinkStore,
  useFriendsStore,
  useMemberPopoutStore,
  useProfileModalStore,
  useServerStore,
  useToastStore,
  useVoiceStore,
} from '../core/stores';
import { me, resetStores, server } from '../core/test/adminFixtures';
import { hostileLabels, rightToLeftNames } from '../core/test/hostileLabels';
import { makeChannel, makeConversation, makeMember, makeMessage, makeNotification, makeParticipant, makeServer } from '../core/test/storeFactories';
import { makeRole } from '../social/test/fixtures';

const serverId = 's1';
const userId = '6f1c2d3e-0000-4000-8000-000000000002';
const roleId = '6f1c2d3e-0000-4000-8000-000000000001';

/** Where a label showed: an element of its own, or a string built around it (a sentence, an attribute). */
type Place = LabelKind | 'initial';
/** `value`: what the place was given when it is more than the label (an address around it, say). */
type Shown = { value?: string } & (
  | { element: Element | null | undefined; kind?: LabelKind }
  | { text: string | null | undefined; kind?: Place; sentence?: boolean }
);

/** Renders the component with the label and names each place it shows (once what it loads has arrived). */
type Mount = (label: string) => Shown[] | Promise<Shown[]>;

const noop = () => undefined;

function seedServer(label: string) {
  useServerStore.setState({
    activeServerId: serverId,
    servers: [makeServer({ id: serverId, name: 'Lounge', ownerId: me.id })],
    members: {
      [serverId]: [
        makeMember({ userId: me.id, displayName: 'Me' }),
        makeMember({ userId, displayName: label, nickname: label, username: label, avatarUrl: null, roleIds: [roleId] }),
      ],
    },
    roles: { [serverId]: [makeRole({ id: roleId, name: label, position: 1 })] },
  });
}

function makeConversationMember(displayName: string) {
  return { userId, username: 'member', displayName, avatarUrl: null, status: 'online' as const, isOwner: false };
}

/** The two names of the card's presence line (its text and its tooltip), split where the line joins them. */
function voiceLocationPlaces(joiner: string | null): Shown[] {
  const button = document.querySelector('.profile-presence-button');
  const line = button?.querySelector('.profile-presence-text')?.textContent ?? null;
  expect(button?.classList.contains('is-voice-active'), 'the card shows a voice location').toBe(true);
  return [line, button?.getAttribute('title') ?? null].flatMap((text) =>
    (joiner === null ? [text] : (text?.split(joiner) ?? [null])).map((part): Shown => ({ text: part, sentence: true })),
  );
}

const mounts: Array<[string, Mount]> = [
  [
    'a message row: author, avatar, quoted author',
    (label) => {
      const message = makeMessage({
        authorDisplayName: label,
        authorAvatarUrl: null,
        replyTo: { authorId: 'u2', authorDisplayName: label, authorAvatarUrl: null, content: label, isDeleted: false },
      });
      const { container } = render(<MessageRow message={message} showHeader />);
      const avatar = container.querySelector('.message-avatar');
      return [
        { element: container.querySelector('.message-author') },
        { element: container.querySelector('.message-reply-author') },
        { element: container.querySelector('.message-reply-text') },
        { text: avatar?.getAttribute('aria-label') },
        { text: avatar?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'mention pills of a member and a role',
    (label) => {
      seedServer(label);
      const { container } = render(<MessageContent content={`hi <@${userId}> and <@&${roleId}>`} />);
      const [user, role] = container.querySelectorAll('.message-mention-pill bdi');
      return [{ element: user }, { element: role }];
    },
  ],
  [
    'the mention list: name and handle',
    (label) => {
      const member = makeMember({ userId, displayName: label, username: `a${label}`, avatarUrl: null });
      const sections = buildMentionSuggestions([member], [], 'a', me.id);
      const { container } = render(<MentionPopover sections={sections} activeIndex={0} onSelect={noop} />);
      const copy = container.querySelector('.mention-popover-copy');
      return [
        { element: copy?.querySelector('strong bdi') },
        { text: copy?.querySelector(':scope > span bdi')?.textContent?.slice(1), kind: 'handle', value: `a${label}` },
        { text: container.querySelector('.mention-popover-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'an attachment: name, tooltip and the preview button',
    (label) => {
      const file = { id: 'a1', fileName: label, contentType: 'application/pdf', sizeBytes: 10, url: null, isImage: false };
      const image = { ...file, id: 'a2', contentType: 'image/png', isImage: true, url: 'https://cdn.test/x.png' };
      const { container } = render(<MessageAttachments channelId="c1" messageId="m1" attachments={[file, image] as never} />);
      const [first] = container.querySelectorAll('.message-attachment-copy strong');
      return [
        { element: first?.querySelector('bdi'), kind: 'file' },
        { text: first?.getAttribute('title'), kind: 'file' },
        { text: container.querySelector('.message-attachment-image')?.getAttribute('alt'), kind: 'file' },
        // The preview button is named by what it shows: the name, isolated, is the one in its copy.
        { element: container.querySelector('.is-previewable .message-attachment-copy strong bdi'), kind: 'file' },
      ];
    },
  ],
  [
    'an embed: site, title, description and address',
    (label) => {
      const url = `https://ok.test/${label}`;
      const { container } = render(<LinkPreviewCard preview={{ url, siteName: label, title: label, description: label, imageUrl: null }} />);
      return [
        { element: container.querySelector('.link-preview-card-site') },
        { element: container.querySelector('.link-preview-card-title') },
        { element: container.querySelector('.link-preview-card-description') },
        { text: container.querySelector('.link-preview-card-url')?.textContent, kind: 'address', value: url },
      ];
    },
  ],
  [
    'a link in a message: text and tooltip',
    (label) => {
      const { container } = render(<InlineLink url={`https://ok.test/${label}`} text={`https://ok.test/${label}`} />);
      const link = container.querySelector('.message-inline-link');
      return [
        { text: link?.querySelector('bdi')?.textContent, kind: 'address', value: `https://ok.test/${label}` },
        { text: link?.getAttribute('title'), kind: 'address', value: `https://ok.test/${label}` },
      ];
    },
  ],
  [
    'a notification: headline, preview, place and avatar',
    (label) => {
      const notification = makeNotification({ actorDisplayName: label, serverName: label, channelName: label, preview: label, title: null });
      const { container } = render(
        <NotificationEntry
          notification={notification}
          serverName={notificationServerName(notification, [])}
          channelName={notificationChannelName(notification, {})}
          onOpen={noop}
        />,
      );
      const [server, channel] = container.querySelectorAll('.notification-entry-context bdi');
      return [
        { text: container.querySelector('.notification-entry-title')?.textContent, sentence: true },
        { element: container.querySelector('.notification-entry-preview') },
        { element: server },
        { element: channel },
        { text: container.querySelector('.notification-entry-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the inbox: a group titled by the label, its last message and its author',
    (label) => {
      const conversation = makeConversation({
        type: 'direct',
        members: [{ userId, username: label, displayName: label, avatarUrl: null, isOwner: false }] as never,
        lastMessage: { id: 'm', authorId: userId, authorDisplayName: label, content: label, createdAt: '2026-01-01T00:00:00.000Z' } as never,
      });
      const { container } = render(<ConversationInbox conversations={[conversation]} selectedConversationId={null} selectedDraftContact={null} onSelectConversation={noop} />);
      const row = container.querySelector('.conversation-inbox-item');
      return [
        { element: row?.querySelector('.member-name') },
        { text: row?.querySelector('.friend-row-shared')?.textContent?.split(': ')[0], sentence: true },
        { text: row?.querySelector('.conversation-inbox-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the composer of a group named by the label',
    (label) => {
      const summary = makeConversation({ type: 'group', name: label, members: [] });
      const title = conversationHeaderTitle(translate, summary, me.id, null);
      const { placeholder } = conversationTexts(translate, summary, null, null, title);
      const preview = { preview: null, loading: false, url: null, isSuppressed: false, dismissPreview: noop };
      const { container } = render(<ConversationComposer value="" placeholder={placeholder} sending={false} linkPreview={preview} onChange={noop} onSend={noop} />);
      return [{ text: container.querySelector('textarea')?.getAttribute('placeholder'), sentence: true }];
    },
  ],
  [
    'the channel composer: the channel in its placeholder, the replied author and text, the bot of a command',
    (label) => {
      seedServer(label);
      useServerStore.setState({ commands: { [serverId]: [{ id: 'cmd', name: 'roll', description: 'Rolls dice', botDisplayName: label, botAvatarUrl: null, options: [] }] } });
      useChannelMessageStore.getState().setReplyTarget('c1', makeMessage({ channelId: 'c1', authorDisplayName: label, content: label }));
      const { container } = render(
        <MessageComposer
          channelId="c1"
          channelName={label}
          attachments={[]}
          onFilesAdded={noop}
          onAttachmentRemove={noop}
          onAttachmentClear={noop}
          onAttachmentPatch={noop}
          canAddMoreAttachments
          hasAttachments={false}
        />,
      );
      const input = container.querySelector('textarea')!;
      fireEvent.change(input, { target: { value: '/roll', selectionStart: 5, selectionEnd: 5 } });
      return [
        { text: input.getAttribute('placeholder'), sentence: true },
        { element: container.querySelector('.composer-reply-author') },
        { element: container.querySelector('.composer-reply-preview') },
        { element: container.querySelector('.composer-command-kicker') },
      ];
    },
  ],
  [
    'the channel panel: its name, heading, topic and composer',
    (label) => {
      seedServer(label);
      vi.spyOn(messageApi, 'getMessages').mockReturnValue(new Promise(noop));
      const { container } = render(<ChatPanel channel={makeChannel({ id: 'c1', serverId, name: label, topic: label })} memberCount={2} />);
      return [
        { text: container.querySelector('.is-chat-panel')?.getAttribute('aria-label') },
        { element: container.querySelector('.center-panel-title bdi') },
        { element: container.querySelector('.center-panel-subtitle bdi') },
        { text: container.querySelector('textarea')?.getAttribute('placeholder'), sentence: true },
      ];
    },
  ],
  [
    'the conversation panel: the person it is with, its members and who is in its call',
    (label) => {
      useAuthStore.setState({ user: me });
      const summary = makeConversation({
        id: 'dm',
        members: [
          { userId: me.id, username: 'me', displayName: 'Me', avatarUrl: null, isOwner: false },
          { userId, username: label, displayName: label, avatarUrl: null, isOwner: false },
        ] as never,
      });
      useConversationStore.setState({ summaries: { dm: summary } });
      useVoiceStore.setState({ conversationParticipants: { dm: [makeParticipant({ userId, displayName: label })] } });
      vi.spyOn(conversationApi, 'getConversation').mockReturnValue(new Promise(noop));
      vi.spyOn(conversationApi, 'getMessages').mockReturnValue(new Promise(noop));
      const { container } = render(
        <ConversationPanel
          currentUser={me}
          selectedConversationId="dm"
          selectedDraftContact={null}
          availableFriends={[]}
          onRefreshOverview={async () => undefined}
          onJoinInvite={async () => undefined}
          onSelectConversation={noop}
        />,
      );
      const [, member] = container.querySelectorAll('.friend-shared-pill bdi');
      return [
        { element: member },
        { element: container.querySelector('.conversation-voice-pill bdi') },
        { element: container.querySelector('.conversation-center-panel .center-panel-title bdi') },
        { text: container.querySelector('.conversation-header-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the member popout: name, handle and role chip',
    (label) => {
      seedServer(label);
      vi.spyOn(userApi, 'getNote').mockReturnValue(new Promise(noop));
      render(<MemberPopout />);
      act(() => useMemberPopoutStore.getState().openPopout({ serverId, userId, anchorRect: { left: 20, top: 20, right: 60, bottom: 40, width: 40, height: 20 }, source: 'member-list' }));
      const popout = document.querySelector('.member-popout');
      return [
        { element: popout?.querySelector('.member-popout-copy strong bdi') },
        { element: popout?.querySelector('.member-popout-copy span bdi'), kind: 'handle' },
        { element: popout?.querySelector('.role-chip-name') },
        { text: popout?.getAttribute('aria-label') },
        { text: popout?.querySelector('.member-popout-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'a member card of the members panel',
    (label) => {
      const member = makeMember({ userId, displayName: 'Plain', nickname: label, avatarUrl: null });
      const { container } = render(<MemberCard serverId={serverId} member={member} isLocallyMuted={false} isSelf={false} roles={[]} onOpenPopout={noop} onContextMenu={noop} />);
      const card = container.querySelector('.member-card');
      return [
        { element: card?.querySelector('.member-name') },
        { text: card?.querySelector('.member-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the member menu: its name and the role names',
    (label) => {
      seedServer(label);
      useServerStore.setState({ servers: [makeServer({ id: serverId, name: 'Lounge', ownerId: me.id })] });
      render(<MemberContextMenu message={makeMessage({ authorId: userId, authorDisplayName: label })} channelServerId={serverId} menu={{ x: 100, y: 100 }} onClose={noop} />);
      const menu = document.querySelector('.member-context-menu');
      return [
        { text: menu?.getAttribute('aria-label') },
        { element: menu?.querySelector('.member-role-submenu-header strong bdi') },
        { element: menu?.querySelector('.member-role-menu-copy strong bdi') },
      ];
    },
  ],
  [
    'who reacted',
    (label) => {
      const user = { userId, username: label, displayName: label, avatarUrl: null, isCurrentUser: false };
      const { container } = render(
        <ReactionDetailRow user={user as never} entry={{ kind: 'unicode', unicodeEmoji: '👍', count: 1 } as never} canManageReactions={false} request={null} onRemoveUserReaction={noop} />,
      );
      const copy = container.querySelector('.reaction-detail-user-copy');
      return [
        { element: copy?.querySelector('strong bdi') },
        { element: copy?.querySelector('span bdi'), kind: 'handle' },
        { text: container.querySelector('.reaction-detail-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the link confirmation: title and address',
    (label) => {
      act(() => useExternalLinkStore.setState({ pendingLink: { url: `https://ok.test/${label}`, title: label, host: 'ok.test' } }));
      render(<ExternalLinkModal />);
      const dialog = document.querySelector('.external-link-modal');
      return [{ element: dialog?.querySelector('strong bdi') }, { text: dialog?.querySelector('code')?.textContent, kind: 'address', value: `https://ok.test/${label}` }];
    },
  ],
  [
    'the typing strip',
    (label) => {
      const entry = (displayName: string) => ({ channelId: 'c1', userId: displayName, username: displayName, displayName });
      return [{ text: typingText([entry(label), entry('Bob')], translate).split(' and ')[0], sentence: true }];
    },
  ],
  [
    'the group picker: name, picture, handle and shared server',
    (label) => {
      const contact = (id: string, avatarUrl: string | null) => ({
        userId: id,
        username: label,
        displayName: label,
        avatarUrl,
        status: 'online' as const,
        directConversationId: null,
        sharedServers: [server(`shared-${id}`, label)],
        sharedServerLabel: sharedServerLabel([{ name: label }]),
        friendsSince: null,
        isFriend: true,
      });
      render(<ConversationMemberPicker title="Pick" description="Pick people" confirmLabel="Confirm" contacts={[contact('u1', null), contact('u2', 'https://cdn.test/u2.png')]} onClose={noop} onSubmit={noop} />);
      const [first, second] = document.querySelectorAll('.conversation-member-picker-item');
      return [
        { element: first?.querySelector('.friend-request-user-copy strong bdi') },
        { element: first?.querySelector('.friend-request-user-copy > span:not(.friend-request-user-meta) bdi'), kind: 'handle' },
        { element: first?.querySelector('.friend-request-user-meta') },
        { text: first?.querySelector('.friend-request-user-avatar')?.textContent, kind: 'initial' },
        { text: second?.querySelector('img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the server settings: the server name beside the tabs and on the banner',
    (label) => {
      render(<ServerSettingsModal server={server(serverId, label, { iconUrl: 'https://cdn.test/icon.png' })} onClose={noop} onSaved={noop} onRefreshData={async () => undefined} />);
      return [
        { element: document.querySelector('.server-settings-name bdi') },
        { element: document.querySelector('.server-media-banner-name bdi') },
        { text: document.querySelector('.server-media-avatar img, .server-media-row img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'deleting a server: its name, the field and the hint',
    (label) => {
      render(<ServerExitDialog mode="delete" server={server(serverId, label, { mine: true })} onClose={noop} />);
      const dialog = document.querySelector('.channel-manage-modal');
      return [
        { element: dialog?.querySelector('.channel-delete-copy strong bdi') },
        { text: dialog?.querySelector('input')?.getAttribute('placeholder') },
        { text: dialog?.querySelector('.field-hint')?.textContent, sentence: true },
      ];
    },
  ],
  [
    'the invite dialog titled by the server',
    (label) => {
      vi.spyOn(serverApi, 'createInvite').mockReturnValue(new Promise(noop));
      render(<InviteModal server={server(serverId, label, { currentUserPermissions: ['CreateInvites'] })} onClose={noop} />);
      return [{ element: document.querySelector('.invite-modal-shell h2 bdi') }];
    },
  ],
  [
    'the screen-share dialog: the connected channel',
    (label) => {
      useAuthStore.setState({ user: me });
      useServerStore.setState({ activeServerId: serverId, channels: { [serverId]: [makeChannel({ id: 'voice-1', serverId, type: 'voice', name: label })] } });
      useVoiceStore.setState({ activeChannelId: 'voice-1' });
      render(<ScreenShareModal onClose={noop} />);
      const line = [...document.querySelectorAll('.screen-share-modal p')].find((paragraph) => paragraph.textContent?.startsWith('Connected channel: '));
      return [{ text: line?.textContent, sentence: true }];
    },
  ],
  [
    'a person dragged to another voice channel',
    (label) => {
      const member = makeMember({ userId, displayName: label, nickname: null, avatarUrl: null });
      const voiceUsers = { members: [member], dragging: { userId, sourceChannelId: 'voice-1' }, pointer: { x: 40, y: 40 } };
      render(
        <VoiceUsersContext.Provider value={voiceUsers as never}>
          <VoiceDragPreview />
        </VoiceUsersContext.Provider>,
      );
      const preview = document.querySelector('.voice-drag-preview');
      return [
        { element: preview?.querySelector('strong bdi') },
        { text: preview?.querySelector('.voice-drag-preview-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the reaction details of a custom emoji',
    (label) => {
      const reaction = { key: 'e1', kind: 'custom' as const, unicodeEmoji: null, customEmoji: { id: 'e1', name: label, imageUrl: 'https://cdn.test/e1.png' }, count: 1, reactedByCurrentUser: false };
      render(
        <ReactionDetailsModal
          open
          title={reactionLabel(reaction as never)}
          subtitle="1 reaction"
          reaction={reaction as never}
          details={[]}
          loading={false}
          error={null}
          canRemoveOwn
          canManageReactions={false}
          canClearAll={false}
          onClose={noop}
          onRemoveOwnReaction={noop}
          onRemoveUserReaction={noop}
          onClearAllReactions={noop}
        />,
      );
      return [{ element: document.querySelector('.reaction-details-summary-copy strong bdi') }];
    },
  ],
  [
    'the call invite toast: who calls and the conversation',
    (label) => {
      vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
      hubEventHandlers.get('ConversationVoicePingReceived')!({ conversationId: 'conversation-1', conversationName: label, actorUserId: userId, actorDisplayName: label });
      render(<ToastStack />);
      const [actor, conversation] = document.querySelector('.toast-message')?.textContent?.split(' is inviting you to voice chat for ') ?? [];
      return [
        { text: actor, sentence: true },
        { text: conversation, sentence: true },
      ];
    },
  ],
  [
    'the channel sidebar: server header and its menu, a category, a text and a voice channel, who is in it',
    (label) => {
      const shown = server(serverId, label, { currentUserPermissions: ['ManageServerSettings'], backgroundUrl: 'https://cdn.test/b.png' });
      useServerStore.getState().setServers([shown]);
      useServerStore.getState().setActiveServer(serverId);
      useServerStore.getState().setCategories(serverId, [{ id: 'k1', serverId, name: label, position: 0 }]);
      useServerStore.getState().setChannels(serverId, [
        makeChannel({ id: 'c1', serverId, name: label, categoryId: 'k1', position: 0 }),
        makeChannel({ id: 'v1', serverId, name: label, categoryId: null, position: 1, type: 'voice' }),
      ]);
      const inRoom = [makeParticipant({ userId, displayName: label })];
      useVoiceStore.setState({ channelParticipants: { v1: inRoom } });
      render(
        <ChannelSidebar server={shown} onSelectChannel={noop} onOpenDirectMessage={noop} onInviteToServer={async () => undefined} onUpdateBlockedUser={async () => undefined} onRefreshStructure={async () => undefined} />,
      );
      const trigger = document.querySelector('.channel-server-trigger');
      act(() => (trigger as HTMLElement).click());
      const [text, voice] = document.querySelectorAll('.channel-item-name');
      return [
        { text: document.querySelector('.channel-panel')?.getAttribute('aria-label') },
        { element: document.querySelector('.channel-server-name') },
        { text: trigger?.getAttribute('title') },
        { text: trigger?.getAttribute('aria-label'), sentence: true },
        { text: document.querySelector('.channel-server-hero-image')?.getAttribute('alt'), sentence: true },
        { text: document.querySelector('.channel-server-menu')?.getAttribute('aria-label') },
        { element: document.querySelector('.channel-category-name') },
        { element: text },
        { element: voice },
        { element: document.querySelector('.voice-mini-user-name') },
      ];
    },
  ],
  [
    'the dock: a server button, its picture and its menu',
    (label) => {
      useServerStore.getState().setServers([server(serverId, label), server('s2', label, { iconUrl: 'https://cdn.test/i.png' })]);
      render(<ServerDock activeWorkspace="server" onSelectHome={noop} onSelectServer={async () => undefined} onRefreshServerStructure={async () => undefined} />);
      render(<DockContextMenu server={server(serverId, label)} x={10} y={10} showSettings exitMode="leave" onSettings={noop} onExit={noop} onClose={noop} />);
      const [first, second] = document.querySelectorAll('.server-dock-button:not(.is-home)');
      return [
        { text: first?.getAttribute('aria-label') },
        { text: first?.getAttribute('title') },
        { text: second?.querySelector('img')?.getAttribute('alt') },
        { text: document.querySelector('.dock-shell[role="menu"]')?.getAttribute('aria-label') },
      ];
    },
  ],
  [
    'an incoming friend request: name, handle and picture',
    (label) => {
      const user = (id: string, avatarUrl: string | null) => ({ userId: id, username: label, displayName: label, avatarUrl, status: 'online' });
      useFriendsStore.setState({
        incomingRequests: [
          { friendshipId: 'f1', createdAt: '2026-01-01T00:00:00.000Z', user: user('u1', null) },
          { friendshipId: 'f2', createdAt: '2026-01-01T00:00:00.000Z', user: user('u2', 'https://cdn.test/u2.png') },
        ] as never,
      });
      const actions = { isPending: () => false, accept: noop, reject: noop };
      render(<IncomingRequestsSection actions={actions as never} />);
      const [first, second] = document.querySelectorAll('.friend-request-user-card');
      return [
        { element: first?.querySelector('.friend-request-user-name bdi') },
        { element: first?.querySelector('.friend-request-user-handle bdi'), kind: 'handle' },
        { text: first?.querySelector('.friend-request-avatar')?.textContent, kind: 'initial' },
        { text: second?.querySelector('img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the selected person: a shared server',
    (label) => {
      const contact = { userId, username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online', directConversationId: null, friendsSince: null, isFriend: false };
      const sharedServers = [
        { id: 's1', name: label, iconUrl: null, memberCount: 3 },
        { id: 's2', name: label, iconUrl: 'https://cdn.test/s2.png', memberCount: 3 },
      ];
      render(<SelectedPersonSection contact={{ ...contact, sharedServers, sharedServerLabel: '' } as never} actions={{ isPending: () => false } as never} />);
      const [first, second] = document.querySelectorAll('.friend-shared-server-card');
      return [
        { element: first?.querySelector('.friend-request-user-name bdi') },
        { text: first?.querySelector('.friend-shared-server-icon')?.textContent, kind: 'initial' },
        { text: second?.querySelector('img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'a profile: mutual servers and friends',
    (label) => {
      const summary = {
        mutualServers: [{ serverId: 's1', name: label, iconUrl: 'https://cdn.test/s1.png', memberCount: 2 }],
        mutualFriends: [{ userId, username: label, displayName: label, avatarUrl: null }],
      };
      render(<ProfileServersTab summary={summary as never} isSelf={false} />);
      render(<ProfileFriendsTab summary={summary as never} isSelf={false} />);
      const names = document.querySelectorAll('strong bdi');
      const handle = [...document.querySelectorAll('span bdi')].at(-1);
      return [
        { text: document.querySelector('img')?.getAttribute('alt') },
        { element: names[0] },
        { element: names[1] },
        { element: handle, kind: 'handle' },
      ];
    },
  ],
  [
    'a search hit and a pinned message: author and text',
    (label) => {
      const message = makeMessage({ authorDisplayName: label, content: label });
      render(<MessageSearchResultItem result={{ message, excerpt: label }} onClose={noop} />);
      render(<PinnedMessageItem message={message} onClose={noop} t={translate} />);
      const [hit, pin] = document.querySelectorAll('.chat-tool-item');
      return [
        { element: hit?.querySelector('.chat-tool-item-author') },
        { element: hit?.querySelector('.chat-tool-item-preview'), kind: label.startsWith('https:') ? 'address' : 'name' },
        { element: pin?.querySelector('.chat-tool-item-author') },
        { element: pin?.querySelector('.chat-tool-item-preview'), kind: label.startsWith('https:') ? 'address' : 'name' },
      ];
    },
  ],
  [
    'a voice channel: its name, who is in it and their picture',
    (label) => {
      const voice = makeChannel({ id: 'v1', serverId, name: label, type: 'voice', topic: label });
      useAuthStore.setState({ user: me });
      useVoiceStore.setState({
        activeChannelId: 'v1',
        participants: [makeParticipant({ userId, displayName: label }), makeParticipant({ userId: 'u3', displayName: label, avatarUrl: 'https://cdn.test/u3.png' })],
      });
      render(<VoiceStage channel={voice} onLeaveChannel={noop} />);
      const panel = document.querySelector('.voice-panel');
      return [
        { text: panel?.getAttribute('aria-label') },
        { element: panel?.querySelector('.center-panel-title bdi') },
        { element: panel?.querySelector('.center-panel-subtitle bdi') },
        { element: panel?.querySelector('.voice-name bdi') },
        { text: panel?.querySelector('.voice-card img')?.getAttribute('alt') },
        { text: panel?.querySelector('.voice-avatar')?.textContent, kind: 'initial' },
      ];
    },
  ],
  [
    'the slash command list: the command and its bot',
    (label) => {
      const command = { id: 'k1', name: label, description: 'd', botDisplayName: label, botAvatarUrl: null, options: [] };
      const { container } = render(<SlashCommandPopover commands={[command]} activeIndex={0} onSelect={noop} />);
      const header = container.querySelector('.slash-popover-header');
      return [{ element: header?.querySelector('strong bdi') }, { element: header?.querySelector(':scope > bdi') }];
    },
  ],
  [
    'the role list of the server settings',
    (label) => {
      const role = makeRole({ id: roleId, name: label, position: 1 });
      const everyone = makeRole({ id: 'r0', name: label, position: 0, isSystemDefault: true });
      const { container } = render(
        <RoleList
          customRoles={[role]}
          defaultRole={everyone}
          selectedId={null}
          isEditable={() => true}
          lockedCount={0}
          draggingId={null}
          dropSlot={null}
          mayCreate
          busy={false}
          onCreate={noop}
          onSelect={noop}
          onPress={noop}
          onHoverSlot={noop}
          onLeaveSlot={noop}
        />,
      );
      const [custom, standard] = container.querySelectorAll('.role-list-name');
      return [{ element: custom }, { element: standard }];
    },
  ],
  [
    'the reaction picker: a custom emoji and the server it comes from',
    (label) => {
      const emoji = { id: 'e1', name: label, imageUrl: 'https://cdn.test/e.png', isAnimated: false, isExternal: true, sourceServerName: label };
      render(
        <ReactionPicker
          open
          anchor={{ current: null }}
          allowCustomEmoji
          customEmojis={[emoji]}
          loadingCustomEmojis={false}
          onPickUnicode={noop}
          onPickCustom={noop}
          onClose={noop}
        />,
      );
      const item = document.querySelector('.reaction-picker-item.is-custom');
      return [
        { element: item?.querySelector('.reaction-picker-custom-name') },
        { element: item?.querySelector('.reaction-picker-custom-source') },
        { text: item?.getAttribute('title'), sentence: true },
        { text: item?.getAttribute('aria-label'), sentence: true },
      ];
    },
  ],
  [
    'a category and a channel dragged in the layout editor',
    (label) => {
      const categories = [{ id: 'k1', serverId, name: label, position: 0 }];
      const channels = [makeChannel({ id: 'c1', serverId, name: label })];
      render(<LayoutDragPreview item={{ kind: 'category', id: 'k1' }} pointer={{ x: 40, y: 40 }} categories={categories} channels={channels} />);
      render(<LayoutDragPreview item={{ kind: 'channel', id: 'c1' }} pointer={{ x: 40, y: 40 }} categories={categories} channels={channels} />);
      const [category, channel] = document.querySelectorAll('.channel-layout-drag-preview-copy strong bdi');
      return [{ element: category }, { element: channel }];
    },
  ],
  [
    'a file waiting in the composer: name, tooltip and picture',
    (label) => {
      const waiting = (id: string, type: string, previewUrl: string | null) => ({
        id,
        file: new File(['x'], label, { type }),
        previewUrl,
        objectKey: null,
        publicUrl: null,
        status: 'pending' as const,
        error: null,
      });
      const { container } = render(
        <ComposerAttachmentChips attachments={[waiting('a1', 'application/pdf', null), waiting('a2', 'image/png', 'blob:https://ok.test/a2')]} busy={false} onRemove={noop} />,
      );
      const [first] = container.querySelectorAll('.composer-attachment-copy strong');
      return [
        { element: first?.querySelector('bdi'), kind: 'file' },
        { text: first?.getAttribute('title'), kind: 'file' },
        { text: container.querySelector('.composer-attachment-preview img')?.getAttribute('alt'), kind: 'file' },
      ];
    },
  ],
  [
    'the full-size image: its name, tooltip, picture and the dialog name',
    (label) => {
      vi.spyOn(messageApi, 'getAttachmentAccessUrl').mockReturnValue(new Promise(noop));
      const image = { id: 'a2', fileName: label, contentType: 'image/png', sizeBytes: 10, url: 'https://cdn.test/x.png', isImage: true };
      render(<ImagePreviewModal channelId="c1" messageId="m1" attachment={image as never} onClose={noop} />);
      const name = document.querySelector('.image-preview-copy strong');
      return [
        { element: name?.querySelector('bdi'), kind: 'file' },
        { text: name?.getAttribute('title'), kind: 'file' },
        { text: document.querySelector('.image-preview-image')?.getAttribute('alt'), kind: 'file' },
        { text: document.querySelector('.image-preview-shell')?.getAttribute('aria-label'), kind: 'file', sentence: true },
      ];
    },
  ],
  [
    'a screen share: who shares, the shared surface and the channel',
    (label) => {
      const share = { userId, displayName: label, label, surfaceLabel: label, isLocal: false, videoTrack: null, audioTrack: null };
      const voice = makeChannel({ id: 'v1', serverId, name: label, type: 'voice' });
      render(<ScreenShareView channel={voice} share={share} onCloseView={noop} onLeaveChannel={noop} onOpenShareSettings={noop} />);
      const panel = document.querySelector('.screen-share-panel');
      const [surface, channel] = panel?.querySelectorAll('.center-panel-subtitle bdi') ?? [];
      return [
        { text: panel?.getAttribute('aria-label') },
        { text: panel?.querySelector('.center-panel-title')?.textContent, sentence: true },
        { element: surface },
        { element: channel },
      ];
    },
  ],
  [
    'the channel permission rules: the role and member choices and their rules',
    (label) => {
      const role = makeRole({ id: roleId, name: label, position: 1 });
      const member = makeMember({ userId, displayName: label, nickname: null });
      const rule = { targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: [] };
      const rows = [
        { ...rule, key: 'r', targetType: 'Role' as const, targetRoleId: roleId },
        { ...rule, key: 'm', targetType: 'Member' as const, targetUserId: userId },
      ];
      const { container } = render(<CompactOverridesEditor rows={rows} onChange={noop} loading={false} roles={[role]} members={[member]} mayChange={() => true} />);
      const [roleCard, memberCard] = container.querySelectorAll('.channel-override-card');
      return [
        { text: container.querySelector('#channel-override-role option:not([value=""])')?.textContent },
        { text: container.querySelector('#channel-override-member option:not([value=""])')?.textContent },
        { text: roleCard?.getAttribute('aria-label') },
        { element: roleCard?.querySelector('.channel-override-title strong bdi') },
        { text: memberCard?.getAttribute('aria-label') },
        { element: memberCard?.querySelector('.channel-override-title strong bdi') },
      ];
    },
  ],
  [
    'a direct message: its author, picture and the quoted author',
    (label) => {
      const quoted = { authorId: 'u2', authorDisplayName: label, authorAvatarUrl: null, content: label, isDeleted: false };
      const message = makeMessage({ authorDisplayName: label, authorAvatarUrl: null, replyTo: quoted });
      const pictured = makeMessage({ id: 'm2', authorDisplayName: label, authorAvatarUrl: 'https://cdn.test/a.png' });
      const row = (shown: typeof message) => <ConversationMessageRow message={shown} conversationId={null} currentUserId={me.id} onReport={noop} onJoinInvite={async () => undefined} />;
      render(row(message));
      render(row(pictured));
      const [first, second] = document.querySelectorAll('.friend-message-row');
      return [
        { element: first?.querySelector('.friend-message-meta strong bdi') },
        { text: first?.querySelector('.friend-message-avatar')?.textContent, kind: 'initial' },
        { element: first?.querySelector('.friend-message-reply strong bdi') },
        { text: second?.querySelector('.friend-message-avatar img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the own profile card: name, handle, picture and its names',
    (label) => {
      useAuthStore.setState({ user: { ...me, displayName: label, username: label, avatarUrl: 'https://cdn.test/me.png' } });
      render(<ProfileCard onOpenScreenShareModal={noop} />);
      const card = document.querySelector('.profile-card');
      return [
        { text: card?.getAttribute('aria-label') },
        { text: card?.querySelector('.profile-avatar img')?.getAttribute('alt') },
        { element: card?.querySelector('.profile-name') },
        { element: card?.querySelector('.profile-handle bdi'), kind: 'handle' },
        { text: card?.querySelector('.profile-head-main')?.getAttribute('aria-label')?.split(' @')[0] },
      ];
    },
  ],
  [
    'the own profile card in a voice channel: the server and the channel on the presence line and its tooltip',
    (label) => {
      useServerStore.setState({
        servers: [makeServer({ id: serverId, name: label })],
        channels: { [serverId]: [makeChannel({ id: 'voice-1', serverId, name: label, type: 'voice' })] },
      });
      useVoiceStore.setState({ activeScope: 'channel', activeChannelId: 'voice-1', activeConversationId: null });
      render(<ProfileCard onOpenScreenShareModal={noop} />);
      return voiceLocationPlaces(' / ');
    },
  ],
  [
    'the own profile card in a conversation call: the call named, and named by its members',
    (label) => {
      useConversationStore.setState({
        summaries: {
          named: makeConversation({ id: 'named', type: 'group', name: label }),
          nameless: makeConversation({ id: 'nameless', type: 'group', members: [makeConversationMember(label), makeConversationMember(label)] }),
        },
      });
      useVoiceStore.setState({ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'named' });
      const { unmount } = render(<ProfileCard onOpenScreenShareModal={noop} />);
      const named = voiceLocationPlaces(null);
      const shownNamed = named.map((place) => ('text' in place ? place.text : ''));
      unmount();
      useVoiceStore.setState({ activeConversationId: 'nameless' });
      render(<ProfileCard onOpenScreenShareModal={noop} />);
      return [...shownNamed.map((text): Shown => ({ text, sentence: true })), ...voiceLocationPlaces(', ')];
    },
  ],
  [
    'the members panel: a role group titled by its role',
    (label) => {
      seedServer(label);
      useServerStore.setState({ roles: { [serverId]: [makeRole({ id: roleId, name: label, position: 1, displaySeparately: true })] } });
      const { members } = useServerStore.getState();
      const { container } = render(
        <MembersPanel
          server={makeServer({ id: serverId, name: 'Lounge', ownerId: me.id })}
          members={members[serverId]!}
          hasMoreMembers={false}
          isLoadingMoreMembers={false}
          onLoadMoreMembers={noop}
          onOpenDirectMessage={noop}
          onInviteToServer={async () => undefined}
          onUpdateBlockedUser={async () => undefined}
          onRefreshServer={noop}
        />,
      );
      const group = container.querySelector(`.member-group[aria-label]`);
      return [{ text: group?.getAttribute('aria-label') }, { element: group?.querySelector('bdi') }];
    },
  ],
  [
    'the waiting card of a server without an open channel: the first topic',
    (label) => {
      const { container } = render(<ServerCenterPanel focusText={label} memberCount={1} activeTextChannelId={null} onLeaveVoiceChannel={noop} onOpenScreenShareModal={noop} />);
      return [{ element: container.querySelector('.message-empty-card p bdi') }];
    },
  ],
  [
    'kicking, timing out and banning a member: their name and handle',
    (label) => {
      const member = makeMember({ userId, displayName: label, nickname: label, username: label });
      render(<ModerationDialog dialog={{ kind: 'kick', member, busy: false }} onChange={noop} onCancel={noop} onConfirm={noop} />);
      render(<ModerationDialog dialog={{ kind: 'timeout', member, busy: false, preset: '60', customUntil: '', reason: '' }} onChange={noop} onCancel={noop} onConfirm={noop} />);
      render(<ModerationDialog dialog={{ kind: 'ban', member, busy: false, reason: '' }} onChange={noop} onCancel={noop} onConfirm={noop} />);
      return [...document.querySelectorAll('.member-kick-copy')].flatMap((copy): Shown[] => [
        { element: copy.querySelector('strong bdi') },
        { element: copy.querySelector('span bdi'), kind: 'handle' },
      ]);
    },
  ],
  [
    'a new channel in a category: the category in the dialog text',
    (label) => {
      const draft = { kind: 'channel' as const, categoryId: 'k1', insertTarget: { scope: 'category' as const, categoryId: 'k1', index: 0 } };
      render(
        <ChannelCreateDialog
          serverId={serverId}
          draft={draft}
          categories={[{ id: 'k1', serverId, name: label, position: 0 }]}
          saveChannelLayout={async () => ({}) as never}
          onRefreshStructure={async () => undefined}
          onClose={noop}
        />,
      );
      return [{ text: document.querySelector('.channel-manage-modal .modal-header p')?.textContent, sentence: true }];
    },
  ],
  [
    'deleting a channel: its name',
    (label) => {
      render(<ChannelManageDialog serverId={serverId} entity={{ itemType: 'category', id: 'k1', name: label }} mode="delete" onRefreshStructure={async () => undefined} onClose={noop} />);
      return [{ element: document.querySelector('.channel-manage-modal .channel-delete-copy strong bdi') }];
    },
  ],
  [
    'the ban list: who is banned, by whom and why',
    async (label) => {
      const ban = { id: 'b1', userId, username: label, displayName: label, actorDisplayName: label, reason: label, createdAt: '2026-01-01T00:00:00.000Z', isActive: true, liftedAt: null };
      vi.spyOn(serverApi, 'getBans').mockResolvedValue([ban]);
      render(<ServerBansTab server={server(serverId, 'Lounge')} onRefreshData={async () => undefined} />);
      const copy = await waitFor(() => document.querySelector('.ban-card-copy') ?? Promise.reject(new Error('no ban yet')));
      const [, by, , , reason] = copy.querySelectorAll(':scope > span');
      return [
        { element: copy.querySelector('strong bdi') },
        { element: copy.querySelector('span bdi'), kind: 'handle' },
        { text: by?.textContent, sentence: true },
        { text: reason?.textContent, sentence: true },
      ];
    },
  ],
  [
    'the moderation tab: a timed-out member and the log of who did what and why',
    async (label) => {
      const timedOut = makeMember({ userId, displayName: label, username: label, timedOutUntil: '2999-01-01T00:00:00.000Z' });
      useServerStore.setState({ members: { [serverId]: [timedOut] } });
      const entry = { id: 'l1', actionType: 'ban', actorDisplayName: label, targetDisplayName: label, reason: label, createdAt: '2026-01-01T00:00:00.000Z' };
      vi.spyOn(serverApi, 'getModerationLogs').mockResolvedValue([entry]);
      render(<ServerModerationTab server={server(serverId, 'Lounge')} onRefreshData={async () => undefined} />);
      const log = await waitFor(() => document.querySelector('.moderation-log-item') ?? Promise.reject(new Error('no log yet')));
      const timeout = document.querySelector('.moderation-list-copy');
      const [actor, target] = log.querySelectorAll(':scope > span bdi');
      return [
        { element: timeout?.querySelector('strong bdi') },
        { element: timeout?.querySelector('span bdi'), kind: 'handle' },
        { element: actor },
        { element: target },
        { text: log.querySelector('.moderation-log-meta')?.textContent, sentence: true },
      ];
    },
  ],
  [
    'the invites tab: who made each invite',
    async (label) => {
      const invite = { id: 'i1', code: 'abc', expiresAt: null, maxUses: null, useCount: 0, createdAt: '2026-01-01T00:00:00.000Z', creatorDisplayName: label };
      vi.spyOn(serverApi, 'getInvites').mockResolvedValue([invite]);
      render(<ServerInvitesTab server={server(serverId, 'Lounge')} canCreateInvites canManageInvites />);
      const copy = await waitFor(() => document.querySelector('.invite-settings-copy') ?? Promise.reject(new Error('no invite yet')));
      return [{ text: copy.querySelector('span')?.textContent, sentence: true }];
    },
  ],
  [
    'an invite in a direct message: the server, its picture and initials',
    async (label) => {
      invitePreviewCache.clear();
      const preview = (iconUrl: string | null) => ({ serverId: 's9', serverName: label, serverIconUrl: iconUrl, memberCount: 2, expiresAt: null, maxUses: null, useCount: 0 });
      vi.spyOn(inviteApi, 'get').mockImplementation(async (code) => preview(code === 'pictured' ? 'https://cdn.test/s9.png' : null));
      render(<DmInviteCard code="plain" onJoinInvite={async () => undefined} />);
      render(<DmInviteCard code="pictured" onJoinInvite={async () => undefined} />);
      const [plain, pictured] = await waitFor(() => {
        const cards = document.querySelectorAll('.dm-invite-card-body');
        return cards.length === 2 ? [...cards] : Promise.reject(new Error('previews not loaded yet'));
      });
      return [
        { element: plain?.querySelector('.dm-invite-card-copy strong bdi') },
        { text: pictured?.querySelector('.dm-invite-card-avatar img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the menu of a person in a voice channel: their name and the servers to invite them to',
    (label) => {
      const shown = server(serverId, 'Lounge');
      const member = makeMember({ userId, displayName: label, nickname: null, avatarUrl: null });
      const other = server('s2', label, { currentUserPermissions: ['CreateInvites'] });
      useAuthStore.setState({ user: me });
      useServerStore.setState({ servers: [shown, other], members: { [serverId]: [member], s2: [makeMember({ userId: me.id })] } });
      const menu = { member, channelId: 'v1', anchorRect: { left: 20, top: 20, right: 60, bottom: 40, width: 40, height: 20 }, x: 20, y: 20 };
      const voiceUsers = { server: shown, viewer: { server: shown, viewerId: me.id, viewerMember: undefined, roles: [] }, members: [member], menu, closeMenu: noop };
      render(
        <VoiceUsersContext.Provider value={voiceUsers as never}>
          <VoiceUserMenu onOpenDirectMessage={noop} onInviteToServer={async () => undefined} onUpdateBlockedUser={async () => undefined} />
        </VoiceUsersContext.Provider>,
      );
      const shell = document.querySelector('.voice-user-menu');
      const header = shell?.querySelector('.member-role-submenu-header');
      return [
        { text: shell?.getAttribute('aria-label') },
        { element: header?.querySelector('strong bdi') },
        { text: header?.querySelector('span')?.textContent, sentence: true },
        { element: shell?.querySelector('.member-role-menu-copy strong bdi') },
      ];
    },
  ],
  [
    'the notification settings of a server: its name',
    (label) => {
      useAuthStore.setState({ user: me });
      useServerStore.setState({ servers: [server(serverId, label)], members: { [serverId]: [makeMember({ userId: me.id })] } });
      render(<ServerNotificationSettingsTab serverId={serverId} />);
      return [{ element: document.querySelector('.settings-tab .modal-header h2 bdi') }];
    },
  ],
  [
    'the general tab of the server settings: the name on the banner and the picture',
    (label) => {
      const shown = server(serverId, label, { iconUrl: 'https://cdn.test/icon.png', mine: true });
      render(<GeneralTab server={shown} canManage isOwner onSaved={noop} onRefreshData={async () => undefined} onClose={noop} />);
      return [
        { element: document.querySelector('.server-media-banner-name bdi') },
        { text: document.querySelector('.server-media-avatar img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the own profile settings and the blocked people: names, handles and pictures',
    (label) => {
      useAuthStore.setState({ user: { ...me, displayName: label, username: label, avatarUrl: 'https://cdn.test/me.png' } });
      const blocked = (id: string, avatarUrl: string | null) => ({ userId: id, username: label, displayName: label, avatarUrl, blockedAt: '2026-01-01T00:00:00.000Z' });
      useFriendsStore.setState({ blockedUsers: [blocked('u1', null), blocked('u2', 'https://cdn.test/u2.png')] as never });
      render(<ProfileSettingsTab />);
      const own = document.querySelector('.settings-profile-identity');
      const [first, second] = document.querySelectorAll('.settings-block-card');
      return [
        { text: own?.querySelector('.settings-profile-avatar img')?.getAttribute('alt') },
        { element: own?.querySelector('.settings-profile-copy strong bdi') },
        { element: own?.querySelector('.settings-profile-copy span bdi'), kind: 'handle' },
        { element: first?.querySelector('.settings-block-copy strong bdi') },
        { element: first?.querySelector('.settings-block-copy span bdi'), kind: 'handle' },
        { text: first?.querySelector('.settings-block-avatar')?.textContent, kind: 'initial' },
        { text: second?.querySelector('.settings-block-avatar img')?.getAttribute('alt') },
      ];
    },
  ],
  [
    'the emoji tab: a server emoji, and one from another server with that server',
    async (label) => {
      const emoji = { id: 'e1', name: label, imageUrl: 'https://cdn.test/e1.png', isAnimated: false, isExternal: false, sourceServerName: null };
      const external = { ...emoji, id: 'e2', isExternal: true, sourceServerName: label };
      vi.spyOn(serverApi, 'getEmojis').mockResolvedValue([emoji, external] as never);
      render(<ServerEmojisTab server={server(serverId, 'Lounge', { mine: true })} onRefreshData={async () => undefined} />);
      const [own, theirs] = await waitFor(() => {
        const cards = document.querySelectorAll('.emoji-card-preview');
        return cards.length === 2 ? [...cards] : Promise.reject(new Error('emojis not loaded yet'));
      });
      return [
        { text: own?.querySelector('img')?.getAttribute('alt') },
        { element: own?.querySelector('.emoji-card-copy strong bdi') },
        { text: theirs?.querySelector('img')?.getAttribute('alt') },
        { element: theirs?.querySelector('.emoji-card-copy strong bdi') },
        { element: theirs?.querySelector('.emoji-card-copy span bdi') },
      ];
    },
  ],
  [
    'the search panel: the author filter',
    (label) => {
      useServerStore.setState({ members: { [serverId]: [makeMember({ userId, displayName: label, nickname: null })] } });
      render(<MessageSearchPanel channelId="c1" serverId={serverId} query="" authorId={null} onAuthorIdChange={noop} onClose={noop} />);
      return [{ text: document.querySelector('.field-select option:not([value=""])')?.textContent }];
    },
  ],
  [
    'a profile: the name, picture, handle and the nickname in the server',
    async (label) => {
      useAuthStore.setState({ user: me });
      seedServer(label);
      const summary = {
        userId,
        username: label,
        displayName: 'Plain',
        avatarUrl: 'https://cdn.test/u.png',
        status: 'online',
        isCurrentUser: false,
        isBot: false,
        isFriend: false,
        friendsSince: null,
        directConversationId: null,
        mutualServers: [],
        mutualFriends: [],
      };
      vi.spyOn(userApi, 'getProfileSummary').mockResolvedValue(summary as never);
      vi.spyOn(userApi, 'getNote').mockResolvedValue({ content: null });
      render(<UserProfileModal />);
      act(() => useProfileModalStore.getState().openProfile({ userId, serverId }));
      const handle = await waitFor(() => document.querySelector('.user-profile-handle bdi') ?? Promise.reject(new Error('profile not loaded yet')));
      return [
        { element: document.querySelector('#user-profile-title bdi') },
        { text: document.querySelector('.user-profile-avatar img')?.getAttribute('alt') },
        { element: handle, kind: 'handle' },
        { text: document.querySelector('.user-profile-nickname-chip')?.textContent, sentence: true },
      ];
    },
  ],
  [
    'the roles tab: the role list and the question before deleting one',
    (label) => {
      useAuthStore.setState({ user: me });
      useServerStore.setState({
        members: { [serverId]: [makeMember({ userId: me.id })] },
        roles: { [serverId]: [makeRole({ id: roleId, name: label, position: 1 }), makeRole({ id: 'r0', name: label, position: 0, isSystemDefault: true })] },
      });
      const asked: string[] = [];
      vi.spyOn(window, 'confirm').mockImplementation((question) => (asked.push(String(question)), false));
      render(<ServerRolesTab server={server(serverId, 'Lounge', { mine: true })} onRefreshData={async () => undefined} />);
      act(() => document.querySelector<HTMLButtonElement>('.soft-button.is-danger')?.click());
      // A dialog of the browser, not the page: what the page check reads is put on it.
      render(<p>{asked.join('\n')}</p>);
      const [custom, standard] = document.querySelectorAll('.role-list-name');
      return [{ element: custom }, { element: standard }, { text: asked[0], sentence: true }];
    },
  ],
  [
    'the permissions tab: the category, its rules for a role and a member',
    async (label) => {
      useAuthStore.setState({ user: me });
      seedServer(label);
      useServerStore.setState({ categories: { [serverId]: [{ id: 'k1', serverId, name: label, position: 0 }] } });
      const rule = { id: 'o', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: [] };
      vi.spyOn(serverApi, 'getCategoryPermissions').mockResolvedValue([
        { ...rule, id: 'o1', targetType: 'Role', targetRoleId: roleId },
        { ...rule, id: 'o2', targetType: 'Member', targetUserId: userId },
      ] as never);
      render(<ServerPermissionsTab server={server(serverId, 'Lounge', { mine: true })} onRefreshData={async () => undefined} />);
      const member = await waitFor(() => document.querySelector(`option[value="${userId}"]`) ?? Promise.reject(new Error('rules not loaded yet')));
      return [
        { text: document.querySelector('option[value="k1"]')?.textContent },
        { text: document.querySelector('.permission-surface-name')?.textContent, sentence: true },
        { text: document.querySelector(`option[value="${roleId}"]`)?.textContent },
        { text: member.textContent },
      ];
    },
  ],
  [
    'the desktop notification: title and body',
    (label) => {
      const notification = makeNotification({ actorDisplayName: label, serverName: label, channelName: label, body: label, title: null });
      const title = notificationTitle(notification);
      const body = notificationBody(notification);
      // Posted text, not a page: what the page check reads is put on it.
      document.body.textContent = `${title}\n${body}`;
      const [actor, place] = title.split(' · ');
      const [channel, text] = body.slice(1).split(': ');
      return [
        { text: actor, sentence: true },
        { text: place, sentence: true },
        { text: channel, sentence: true },
        { text, sentence: true },
      ];
    },
  ],
];

/** What may reach the page: no format character but the isolate marks this client puts around a label. */
function formatCharactersIn(text: string): string[] {
  const rest = text.replace(/\u2068[^\u2068\u2069]*\u2069/g, (inner) => inner.slice(1, -1));
  return [...rest].filter((character) => /\p{Cf}/u.test(character)).map((character) => `U+${character.codePointAt(0)!.toString(16).toUpperCase()}`);
}

/** Every text, tooltip, accessible name, image text and placeholder of the page. */
function everythingShown(): string[] {
  const shown: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) shown.push(node.textContent ?? '');
  for (const element of document.body.querySelectorAll('*')) {
    for (const attribute of ['title', 'aria-label', 'alt', 'placeholder']) {
      const value = element.getAttribute(attribute);
      if (value !== null) shown.push(value);
    }
  }
  return shown;
}

function expectShownAsLabel(label: string, places: Shown[]) {
  for (const [index, place] of places.entries()) {
    const kind = place.kind ?? 'name';
    const value = place.value ?? label;
    const where = `place ${index}`;
    if (kind === 'initial') {
      expect('text' in place ? place.text : null, where).toBe(avatarInitial(value));
      continue;
    }
    if ('element' in place) {
      expect(place.element, `${where} is shown`).toBeTruthy();
      // Isolated: a <bdi> takes its direction from its own text and leaves the text around it alone.
      expect(place.element!.tagName, `${where} is isolated`).toBe('BDI');
      expect(place.element!.textContent, where).toBe(labelText(value, kind));
    } else if (place.sentence) {
      expect(place.text, where).toContain(isolateText(value, kind));
    } else {
      expect(place.text, where).toBe(labelText(value, kind));
    }
  }
}

beforeEach(() => {
  resetStores();
  useExternalLinkStore.getState().clearPendingLink();
  useMemberPopoutStore.setState({ popout: null });
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe.each(mounts)('%s', (_name, mount) => {
  it.each(hostileLabels)('shows %j in its one form, with no format character', async (label) => {
    const places = await mount(label);
    expect(everythingShown().flatMap(formatCharactersIn)).toEqual([]);
    expectShownAsLabel(label, places);
  });

  it.each(rightToLeftNames)('keeps the right-to-left name %j whole and isolated', async (name) => {
    const places = await mount(name);
    expectShownAsLabel(name, places);
    // A sentence built around it gets the isolate marks.
    for (const place of places) {
      if ('sentence' in place && place.sentence) expect(place.text).toContain(`\u2068${labelText(name, place.kind === 'file' ? 'file' : 'name')}\u2069`);
    }
  });
});
