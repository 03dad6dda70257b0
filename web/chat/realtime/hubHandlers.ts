import type { HubConnection } from '@microsoft/signalr';
import { conversationApi, friendsApi } from '../../core/api';
import { apiBaseUrl } from '../../core/config';
import { isolateText } from '../../core/format';
import { translate } from '../../core/i18n';
import { normalizeChannelTagCounts, normalizeNotification, type RawNotification } from '../../core/notifications/records';
import { showDesktopNotification } from '../../core/notifications/desktop';
import {
  presenceValues,
  fieldPath,
  flag,
  id,
  nullOr,
  oneOf,
  optional,
  orElse,
  readChannelMessage,
  readConversationMessage,
  readReactions,
  record,
  RecordMismatch,
  text,
  time,
  type Message,
  type MessageReaction,
  type Presence,
  type Reader,
  type VoiceParticipant,
} from '../../core/records';
import { joinVoiceChannel, leaveVoiceChannel, refreshConversationVoiceParticipants, syncServerVoiceMuteState } from '../../core/services';
import { fetchWithAuth, useAuthStore } from '../../core/session';
import {
  firstTextChannelId,
  loadServerBundle,
  toast,
  useChannelMessageStore,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useReadStateStore,
  useServerStore,
  useVoiceStore,
} from '../../core/stores';
import { getStoredUserId, leaveChannel, leaveServer, trackTyping } from './hubConnection';
import { announceArrival } from './arrivalAnnouncer';
import { reconcileReactionEvent } from '../reactions/pendingReactions';
import { placeKeyOf } from '../reactions/reactionScope';

/** What a handler gets: the event's one argument, a JSON object from the hub. Handlers return nothing. */
export type HubEventHandler = (payload: unknown) => void;

const tag = '[signalr]';

// ---------------------------------------------------------------------------
// Reading payloads: each event's payload is read against its shape, and one
// with a field of the wrong kind is ignored whole, never half applied.

const serverPayload = record<{ serverId: string }>({ serverId: id });
type PlaceKey = 'channelId' | 'conversationId';

/** A payload of the given fields that names its place (a channel or a conversation) under `key`. */
const inPlace =
  <T>(key: PlaceKey, fields: Reader<T>): Reader<T & { placeId: string }> =>
  (value, path) => {
    const read = fields(value, path);
    return { ...read, placeId: id((value as Record<string, unknown>)[key], fieldPath(path, key)) };
  };

const deletion = (key: PlaceKey) => inPlace(key, record<{ messageId: string }>({ messageId: id }));
const reactionUpdate = (key: PlaceKey) =>
  inPlace(key, record<{ messageId: string; reactions: MessageReaction[] }>({ messageId: id, reactions: readReactions }));

interface TypingPayload {
  placeId: string;
  userId: string;
  username: string;
  displayName: string;
}

const typing = (key: PlaceKey): Reader<TypingPayload> =>
  inPlace(key, record<Omit<TypingPayload, 'placeId'>>({ userId: id, username: orElse(text, () => ''), displayName: orElse(text, () => '') }));

interface ProfilePayload {
  userId: string;
  displayName?: string;
  avatarUrl?: string | null;
  username?: string;
}

const profile = record<ProfilePayload>({
  userId: id,
  displayName: optional(text),
  avatarUrl: optional(nullOr(text)),
  username: optional(text),
});

const presencePayload = record<{ userId: string; status: Presence }>({ userId: id, status: oneOf(presenceValues) });

interface VoiceStatePayload {
  action: string;
  placeId: string;
  userId: string;
  displayName?: string;
  avatarUrl?: string | null;
}

const voiceState = (key: PlaceKey): Reader<VoiceStatePayload> =>
  inPlace(
    key,
    record<Omit<VoiceStatePayload, 'placeId'>>({ action: text, userId: id, displayName: optional(text), avatarUrl: optional(nullOr(text)) }),
  );

/** A payload that is a record of any fields (the events that read none). */
const anyRecord: Reader<Record<string, unknown>> = (value, path) => {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new RecordMismatch(path, 'a record');
  return value as Record<string, unknown>;
};

// ---------------------------------------------------------------------------
// Requests

const jsonHeaders = { 'Content-Type': 'application/json' };

export async function reloadFriendsOverview(): Promise<void> {
  const overview = await friendsApi.getOverview().catch(() => undefined);
  if (overview) useFriendsStore.getState().applyOverview(overview);
}

export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const summary = await conversationApi.getConversation(conversationId).catch(() => undefined);
  if (summary) useConversationStore.getState().upsertConversationSummary(summary);
}

function markNotificationsReadQuietly(body: { notificationIds: string[] }): void {
  void fetchWithAuth(
    `${apiBaseUrl}/notifications/read`,
    { method: 'POST', headers: jsonHeaders, body: JSON.stringify(body) },
    { minValiditySeconds: 30 },
  ).catch(() => undefined);
}

// ---------------------------------------------------------------------------
// Effects

/** Counts a channel message as unread unless it is the user's own or the user reads that channel at its bottom. */
export function countAsUnread(message: Message): void {
  const channelId = message.channelId;
  if (!channelId) return;
  if (message.authorId === useAuthStore.getState().user?.id) return;
  const { viewportChannelId, viewportAtBottom, incrementFromMessage } = useReadStateStore.getState();
  if (viewportChannelId === channelId && viewportAtBottom) return;
  incrementFromMessage(channelId, message.id, message.createdAt);
}

function applyUserProfileUpdate({ userId, displayName: sentName, avatarUrl, username: sent }: ProfilePayload): void {
  const username = sent || undefined;
  // A blank name without a handle to show instead leaves the name shown as it was.
  const displayName = sentName?.trim() ? sentName : undefined;
  const fields = { displayName, avatarUrl, username };
  const authorFields = { authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username };

  if (getStoredUserId() === userId) {
    const changes = Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined));
    useAuthStore.getState().updateUser(changes);
  }
  useServerStore.getState().updateMemberProfile(userId, fields);
  useChannelMessageStore.getState().updateAuthorProfile(userId, authorFields);
  useFriendsStore.getState().updateUserProfile(userId, fields);
  useConversationStore.getState().updateUserProfile(userId, authorFields);
  useVoiceStore.getState().updateUserProfile(userId, { displayName, avatarUrl });
}

async function refreshServerStructure(serverId: string): Promise<void> {
  let channels;
  try {
    channels = await loadServerBundle(serverId);
  } catch {
    return;
  }
  const servers = useServerStore.getState();
  if (servers.activeServerId !== serverId) return;
  const fallback = firstTextChannelId(channels);
  const isText = (channelId: string | null) => channels.some((channel) => channel.id === channelId && channel.type === 'text');
  if (!isText(servers.activeTextChannelId)) servers.setActiveTextChannel(fallback);
  const { activeChannelId } = useServerStore.getState();
  if (activeChannelId !== null && !channels.some((channel) => channel.id === activeChannelId)) {
    useServerStore.getState().setActiveChannel(fallback);
  }
}

function removeServerEverywhere(serverId: string): void {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((channel) => channel.id));
  const voiceChannelId = useVoiceStore.getState().activeChannelId;
  if (voiceChannelId !== null && channelIds.has(voiceChannelId)) void leaveVoiceChannel().catch(() => undefined);
  if (servers.activeChannelId !== null && channelIds.has(servers.activeChannelId)) {
    void leaveChannel(servers.activeChannelId).catch(() => undefined);
  }
  void leaveServer(serverId).catch(() => undefined);
  servers.removeServer(serverId);
}

function freshParticipant(payload: VoiceStatePayload): VoiceParticipant {
  return {
    userId: payload.userId,
    displayName: payload.displayName ?? payload.userId,
    avatarUrl: payload.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

function applyNotification(raw: Record<string, unknown>): void {
  const notification = normalizeNotification(raw as unknown as RawNotification);
  if (notification.actorId !== null && notification.actorId === getStoredUserId()) return;
  const notifications = useNotificationStore.getState();
  if (!notification.isRead && notification.channelId !== null && notification.channelId === useServerStore.getState().activeChannelId) {
    notifications.markNotificationAsRead(notification.id);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  const { activeConversationId } = useConversationStore.getState();
  if (!notification.isRead && notification.conversationId !== null && notification.conversationId === activeConversationId) {
    notifications.markConversationNotificationsAsRead(notification.conversationId);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  notifications.upsertNotification(notification);
  if (notification.type === 'friendRequest' || notification.type === 'friendAccepted' || notification.friendshipId) {
    void reloadFriendsOverview();
  }
  void showDesktopNotification(notification);
}

/** A notification is kept only with an id; its other fields are read leniently by its own normaliser. */
const notificationPayload: Reader<Record<string, unknown>> = (value, path) => {
  const raw = anyRecord(value, path);
  id(raw.id, fieldPath(path, 'id'));
  return raw;
};

function forcedVoiceMove({ fromChannelId, toChannelId }: { fromChannelId: string; toChannelId: string }): void {
  if (useVoiceStore.getState().activeChannelId !== fromChannelId) return;
  void joinVoiceChannel(toChannelId).catch((error: unknown) => {
    console.warn(`${tag} forced voice move failed`, error);
    toast.error(translate('signalr.voiceMoveFailed'));
  });
}

interface VoicePingPayload {
  conversationId: string;
  conversationName?: string | null;
  actorUserId?: string | null;
  actorDisplayName?: string | null;
}

const voicePingPayload = record<VoicePingPayload>({
  conversationId: id,
  conversationName: optional(nullOr(text)),
  actorUserId: optional(nullOr(text)),
  actorDisplayName: optional(nullOr(text)),
});

function voicePing({ conversationId, conversationName, actorUserId, actorDisplayName }: VoicePingPayload): void {
  if (actorUserId && actorUserId === getStoredUserId()) return;
  void reloadConversationSummary(conversationId);
  void refreshConversationVoiceParticipants(conversationId).catch(() => undefined);
  const label = isolateText(conversationName?.trim()) || translate('signalr.voicePingDefaultLabel');
  const actor = isolateText(actorDisplayName?.trim()) || translate('common.unknown');
  toast.info(translate('signalr.voicePingInvite', { actor, label }));
}

function trackTypingOf({ placeId, userId, username, displayName }: TypingPayload): void {
  trackTyping(placeId, { channelId: placeId, userId, username, displayName });
}

// ---------------------------------------------------------------------------
// The table

const channelMessages = () => useChannelMessageStore.getState();
const conversations = () => useConversationStore.getState();

function applyPresence({ userId, status }: { userId: string; status: Presence }, friend: boolean): void {
  if (friend) useFriendsStore.getState().updateFriendStatus(userId, status);
  useServerStore.getState().updateMemberStatus(userId, status);
}

/**
 * Whether someone may be listed in a voice channel: only a member of the
 * channel's server, while that server's members are known; never in a channel
 * of no server this page knows.
 */
export function mayBeInVoiceChannel(channelId: string, userId: string): boolean {
  const { channels, members } = useServerStore.getState();
  const serverId = Object.keys(channels).find((id) => channels[id]?.some((channel) => channel.id === channelId));
  if (serverId === undefined) return false;
  const known = members[serverId];
  return !known || known.some((member) => member.userId === userId);
}

function applyVoiceState(payload: VoiceStatePayload, scope: 'channel' | 'conversation'): void {
  const { action, placeId, userId } = payload;
  const voice = useVoiceStore.getState();
  const live = scope === 'channel' ? voice.activeChannelId === placeId : voice.activeScope === 'conversation' && voice.activeConversationId === placeId;
  if (action === 'joined') {
    if (scope === 'channel' && !mayBeInVoiceChannel(placeId, userId)) {
      console.warn(tag, 'VoiceStateChanged for someone who is not a member ignored', { channelId: placeId, userId });
      return;
    }
    const participant = freshParticipant(payload);
    if (scope === 'channel') voice.upsertChannelParticipant(placeId, participant);
    else voice.upsertConversationParticipant(placeId, participant);
    if (live) useVoiceStore.getState().addParticipant(participant);
  } else {
    if (scope === 'channel') voice.removeChannelParticipant(placeId, userId);
    else voice.removeConversationParticipant(placeId, userId);
    if (live) useVoiceStore.getState().removeParticipant(userId);
  }
}

type Entry = readonly [event: string, apply: (payload: unknown) => void];

/** An event whose payload is read against `read` before `apply` sees it. */
function on<P>(event: string, read: Reader<P>, apply: (payload: P) => void): Entry {
  return [event, (payload) => apply(read(payload, ''))];
}

const table: readonly Entry[] = [
  on('NewMessage', readChannelMessage, (message) => {
    // A message already listed (fetched after a reconnect, say), or one deleted already, is not counted again.
    if (!channelMessages().appendMessage(message)) return;
    countAsUnread(message);
    announceArrival(message);
  }),
  on('MessageUpdated', readChannelMessage, (message) => channelMessages().updateMessage(message)),
  on('MessageReactionUpdated', reactionUpdate('channelId'), ({ placeId: channelId, messageId, reactions }) => {
    const reconciled = reconcileReactionEvent(placeKeyOf({ kind: 'channel', channelId }), messageId, reactions);
    channelMessages().setMessageReactions(channelId, messageId, reconciled);
  }),
  on('MessageDeleted', deletion('channelId'), ({ placeId: channelId, messageId }) => channelMessages().deleteMessage(channelId, messageId)),
  on('TypingStarted', typing('channelId'), trackTypingOf),
  on('PresenceChanged', presencePayload, (payload) => applyPresence(payload, false)),
  on('FriendPresenceChanged', presencePayload, (payload) => applyPresence(payload, true)),
  on('UserProfileUpdated', profile, applyUserProfileUpdate),
  on('FriendshipUpdated', record<{ directConversationId?: string | null }>({ directConversationId: optional(nullOr(text)) }), ({ directConversationId }) => {
    void reloadFriendsOverview();
    if (directConversationId) void reloadConversationSummary(directConversationId);
  }),
  on('FriendshipRemoved', record<{ userId: string }>({ userId: id }), ({ userId }) => {
    useFriendsStore.getState().removeFriend(userId);
    void reloadFriendsOverview();
  }),
  on('UserBlockUpdated', (value) => value, () => void reloadFriendsOverview()),
  on('ChannelLayoutChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerRolesChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerMembersChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerUpdated', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerRemoved', serverPayload, ({ serverId }) => removeServerEverywhere(serverId)),
  on('PlatformAccessRevoked', (value) => value, () => void useAuthStore.getState().logout().catch(() => undefined)),
  on('ServerMuteStateChanged', record<{ serverId: string; isMuted: boolean }>({ serverId: id, isMuted: flag }), ({ serverId, isMuted }) => {
    const ownId = getStoredUserId();
    if (ownId) useServerStore.getState().updateMemberMute(serverId, ownId, isMuted);
    void syncServerVoiceMuteState(serverId, isMuted).catch(() => undefined);
  }),
  on('VoiceChannelMoveRequested', record<{ fromChannelId: string; toChannelId: string }>({ fromChannelId: id, toChannelId: id }), forcedVoiceMove),
  on('ServerTextMuteStateChanged', record<{ serverId: string; isTextMuted: boolean }>({ serverId: id, isTextMuted: flag }), ({ serverId, isTextMuted }) => {
    const ownId = getStoredUserId();
    if (ownId) useServerStore.getState().updateMemberTextMute(serverId, ownId, isTextMuted);
  }),
  on(
    'ServerTimeoutStateChanged',
    record<{ serverId: string; userId: string; timedOutUntil: string | null }>({ serverId: id, userId: id, timedOutUntil: nullOr(time) }),
    ({ serverId, userId, timedOutUntil }) => useServerStore.getState().updateMemberTimeout(serverId, userId, timedOutUntil),
  ),
  on(
    'ServerBanStateChanged',
    record<{ serverId: string; userId: string; isActive: boolean }>({ serverId: id, userId: id, isActive: flag }),
    ({ serverId, userId, isActive }) => {
      const ownId = getStoredUserId();
      if (ownId && userId === ownId && isActive) removeServerEverywhere(serverId);
    },
  ),
  on('NotificationCreated', notificationPayload, applyNotification),
  on('NotificationCountsUpdated', anyRecord, (p) => {
    const unreadCount = typeof p.unreadCount === 'number' && Number.isFinite(p.unreadCount) ? p.unreadCount : 0;
    useNotificationStore.getState().applyCountsSnapshot({ unreadCount, channelTagCounts: normalizeChannelTagCounts(p.channelTagCounts) });
  }),
  on('ConversationUpdated', record<{ conversationId: string }>({ conversationId: id }), ({ conversationId }) => void reloadConversationSummary(conversationId)),
  on('ConversationMessageCreated', readConversationMessage, (message) => {
    if (conversations().appendMessage(message)) announceArrival(message);
  }),
  on('ConversationMessageUpdated', readConversationMessage, (message) => conversations().updateMessage(message)),
  on('ConversationMessageReactionUpdated', reactionUpdate('conversationId'), ({ placeId: conversationId, messageId, reactions }) => {
    const place = placeKeyOf({ kind: 'conversation', conversationId });
    conversations().setConversationMessageReactions(conversationId, messageId, reconcileReactionEvent(place, messageId, reactions));
  }),
  on('ConversationMessageDeleted', deletion('conversationId'), ({ placeId: conversationId, messageId }) => conversations().deleteMessage(conversationId, messageId)),
  on('ConversationTypingStarted', typing('conversationId'), trackTypingOf),
  on('VoiceStateChanged', voiceState('channelId'), (payload) => applyVoiceState(payload, 'channel')),
  on('ConversationVoiceStateChanged', voiceState('conversationId'), (payload) => applyVoiceState(payload, 'conversation')),
  on('ConversationVoicePingReceived', voicePingPayload, voicePing),
];

/**
 * Wraps a handler so that it returns nothing (the hub client would take a
 * returned value for an answer the server never asked for) and never throws
 * into the hub client: a payload that does not fit is ignored with a warning.
 */
function guarded(event: string, apply: (payload: unknown) => void): HubEventHandler {
  return (payload) => {
    try {
      apply(payload);
    } catch (error) {
      if (error instanceof RecordMismatch) console.warn(`${tag} ignored ${event}: ${error.message}`, payload);
      else console.warn(`${tag} ${event} failed`, error);
    }
  };
}

/** One handler per server event, by the hub's event name, in the order they are registered. */
export const hubEventHandlers: ReadonlyMap<string, HubEventHandler> = new Map(table.map(([event, apply]) => [event, guarded(event, apply)]));

/** Registers every handler of the table on a connection; a torn-down connection takes them with it. */
export function registerHubHandlers(connection: Pick<HubConnection, 'on'>): void {
  for (const [event, handler] of hubEventHandlers) connection.on(event, handler);
}
