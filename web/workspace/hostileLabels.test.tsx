// Every component that shows a user-controlled label, rendered with every
// line of the hostile table: no direction control or invisible format
// character reaches the page (text, tooltip, accessible name, placeholder),
// the label shows in its one form, isolated, and right-to-left names keep
// every letter.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConversationInbox } from '../social/ConversationInbox';
import { ConversationMemberPicker } from '../social/ConversationMemberPicker';
import { sharedServerLabel } from '../social/contacts';
import { ConversationComposer } from '../social/conversation/ConversationComposer';
import { conversationTexts } from '../social/conversation/conversationTexts';
import { conversationHeaderTitle } from '../social/conversationTitles';
import { MemberPopout } from '../social/MemberPopout';
import { MessageAttachments } from '../chat/attachments/MessageAttachments';
import { buildMentionSuggestions } from '../chat/mentions/mentionSuggestions';
import { MentionPopover } from '../chat/mentions/MentionPopover';
import { InlineLink } from '../chat/message/InlineLink';
import { LinkPreviewCard } from '../chat/message/LinkPreviewCard';
import { MessageContent } from '../chat/message/MessageContent';
import { MessageRow } from '../chat/message/MessageRow';
import { NotificationEntry } from '../chat/notifications/NotificationEntry';
import { notificationChannelName, notificationServerName } from '../chat/notifications/notificationText';
import { typingText } from '../chat/panel/TypingIndicator';
import { ReactionDetailRow } from '../chat/reactions/ReactionDetailRow';
import { ReactionDetailsModal } from '../chat/reactions/ReactionDetailsModal';
import { reactionLabel } from '../chat/reactions/optimisticReaction';
import { hubEventHandlers } from '../chat/realtime/hubHandlers';
import { ServerExitDialog } from '../admin/exit/ServerExitDialog';
import { InviteModal } from '../admin/invites/InviteModal';
import { ServerSettingsModal } from '../admin/settings/ServerSettingsModal';
import { VoiceDragPreview } from '../admin/sidebar/voice/VoiceDragPreview';
import { VoiceUsersContext } from '../admin/sidebar/voice/VoiceUsersContext';
import { ScreenShareModal } from '../voice/ScreenShareModal';
import { MemberContextMenu } from '../members/menu/MemberContextMenu';
import { MemberCard } from '../members/panel/MemberCard';
import { serverApi, userApi } from '../core/api';
import { avatarInitial, isolateText, labelText, type LabelKind } from '../core/format';
import { translate } from '../core/i18n';
import { ExternalLinkModal } from '../core/shell/ExternalLinkModal';
import { ToastStack } from '../core/shell/ToastStack';
import { useAuthStore } from '../core/session';
import { useExternalLinkStore, useMemberPopoutStore, useServerStore, useToastStore, useVoiceStore } from '../core/stores';
import { me, resetStores, server } from '../core/test/adminFixtures';
import { hostileLabels, rightToLeftNames } from '../core/test/hostileLabels';
import { makeChannel, makeConversation, makeMember, makeMessage, makeNotification, makeServer } from '../core/test/storeFactories';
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

/** Renders the component with the label and names each place it shows. */
type Mount = (label: string) => Shown[];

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
        { text: container.querySelector('.is-previewable')?.getAttribute('aria-label'), kind: 'file', sentence: true },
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
        { text: container.querySelector('.notification-entry-title bdi')?.textContent, sentence: true },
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
        sharedServers: [],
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
  it.each(hostileLabels)('shows %j in its one form, with no format character', (label) => {
    const places = mount(label);
    expect(everythingShown().flatMap(formatCharactersIn)).toEqual([]);
    expectShownAsLabel(label, places);
  });

  it.each(rightToLeftNames)('keeps the right-to-left name %j whole and isolated', (name) => {
    const places = mount(name);
    expectShownAsLabel(name, places);
    // A sentence built around it gets the isolate marks.
    for (const place of places) {
      if ('sentence' in place && place.sentence) expect(place.text).toContain(`\u2068${labelText(name, place.kind === 'file' ? 'file' : 'name')}\u2069`);
    }
  });
});
