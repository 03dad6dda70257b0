// The hub's events and what each does: one row per event, its payload read
// where it enters (./hubPayloads) before the effect sees it.
import type { HubConnection } from '@microsoft/signalr';
import { countsByChannel } from '../../core/notifications/records';
import { readChannelMessage, readConversationMessage, readNotification, RecordMismatch, type Message, type Reader } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useConversationStore, useFriendsStore, useNotificationStore, useServerStore } from '../../core/stores';
import { reconcileReactionEvent } from '../reactions/pendingReactions';
import { placeKeyOf } from '../reactions/reactionScope';
import { announceArrival } from './arrivalAnnouncer';
import { trackTyping } from './hubConnection';
import { countAsUnread, isOwnChannel, isOwnChannelAsked } from './hubMessageEffects';
import { applyNotification } from './hubNotificationEffects';
import {
  banPayload,
  conversationPayload,
  deletion,
  friendshipPayload,
  friendshipRemoval,
  notificationCounts,
  nothingRead,
  presencePayload,
  profile,
  reactionUpdate,
  serverMute,
  serverPayload,
  serverTextMute,
  timeoutPayload,
  typing,
  voiceMove,
  voicePingPayload,
  voiceState,
  type TypingPayload,
} from './hubPayloads';
import { applyPresence, applyUserProfileUpdate } from './hubPeopleEffects';
import { reloadConversationSummary, reloadFriendsOverview, refreshServerStructure } from './hubReloads';
import { applyBan, applyOwnServerMute, applyOwnTextMute, removeServerEverywhere } from './hubServerEffects';
import { applyVoiceState, forcedVoiceMove, voicePing } from './hubVoiceEffects';

/** What a handler gets: the event's one argument, a JSON object from the hub. Handlers return nothing. */
export type HubEventHandler = (payload: unknown) => void;

const tag = '[signalr]';

const channelMessages = () => useChannelMessageStore.getState();
const conversations = () => useConversationStore.getState();

function trackTypingOf({ placeId, userId, username, displayName }: TypingPayload): void {
  trackTyping(placeId, { channelId: placeId, userId, username, displayName });
}

interface Entry {
  event: string;
  read: Reader<unknown>;
  apply: (payload: unknown) => void;
}

/** An event whose payload is read against `read` before `apply` sees it. */
function on<P>(event: string, read: Reader<P>, apply: (payload: P) => void): Entry {
  return { event, read, apply: (payload) => apply(read(payload, '')) };
}

/** A channel message of a channel the user has: listed, counted and announced, once. */
function receiveChannelMessage(message: Message): void {
  // A message already listed (fetched after a reconnect, say), or one deleted already, is not counted again.
  if (!channelMessages().appendMessage(message)) return;
  countAsUnread(message, true);
  announceArrival(message);
}

const table: readonly Entry[] = [
  on('NewMessage', readChannelMessage, (message) => {
    if (isOwnChannel(message.channelId)) {
      receiveChannelMessage(message);
      return;
    }
    // A channel of a server not opened yet is looked up; one of another
    // server, or of none, changes nothing.
    void isOwnChannelAsked(message.channelId).then((own) => {
      if (own) receiveChannelMessage(message);
      else console.warn(tag, 'NewMessage for a channel this user does not have ignored', { channelId: message.channelId });
    });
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
  on('FriendshipUpdated', friendshipPayload, ({ directConversationId }) => {
    void reloadFriendsOverview();
    if (directConversationId) void reloadConversationSummary(directConversationId);
  }),
  on('FriendshipRemoved', friendshipRemoval, ({ userId }) => {
    useFriendsStore.getState().removeFriend(userId);
    void reloadFriendsOverview();
  }),
  on('UserBlockUpdated', nothingRead, () => void reloadFriendsOverview()),
  on('ChannelLayoutChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerRolesChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerMembersChanged', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerUpdated', serverPayload, ({ serverId }) => void refreshServerStructure(serverId)),
  on('ServerRemoved', serverPayload, ({ serverId }) => removeServerEverywhere(serverId)),
  on('PlatformAccessRevoked', nothingRead, () => void useAuthStore.getState().logout().catch(() => undefined)),
  on('ServerMuteStateChanged', serverMute, applyOwnServerMute),
  on('VoiceChannelMoveRequested', voiceMove, forcedVoiceMove),
  on('ServerTextMuteStateChanged', serverTextMute, applyOwnTextMute),
  on('ServerTimeoutStateChanged', timeoutPayload, ({ serverId, userId, timedOutUntil }) =>
    useServerStore.getState().updateMemberTimeout(serverId, userId, timedOutUntil),
  ),
  on('ServerBanStateChanged', banPayload, applyBan),
  on('NotificationCreated', readNotification, applyNotification),
  on('NotificationCountsUpdated', notificationCounts, ({ unreadCount, channelTagCounts }) =>
    useNotificationStore.getState().applyCountsSnapshot({ unreadCount, channelTagCounts: countsByChannel(channelTagCounts) }),
  ),
  on('ConversationUpdated', conversationPayload, ({ conversationId }) => void reloadConversationSummary(conversationId)),
  on('ConversationMessageCreated', readConversationMessage, (message) => {
    if (conversations().appendMessage(message)) announceArrival(message);
  }),
  on('ConversationMessageUpdated', readConversationMessage, (message) => conversations().updateMessage(message)),
  on('ConversationMessageReactionUpdated', reactionUpdate('conversationId'), ({ placeId: conversationId, messageId, reactions }) => {
    const place = placeKeyOf({ kind: 'conversation', conversationId });
    conversations().setConversationMessageReactions(conversationId, messageId, reconcileReactionEvent(place, messageId, reactions));
  }),
  on('ConversationMessageDeleted', deletion('conversationId'), ({ placeId: conversationId, messageId }) =>
    conversations().deleteMessage(conversationId, messageId),
  ),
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
export const hubEventHandlers: ReadonlyMap<string, HubEventHandler> = new Map(table.map(({ event, apply }) => [event, guarded(event, apply)]));

/** Each event's payload reader, by the hub's event name. */
export const hubEventReaders: ReadonlyMap<string, Reader<unknown>> = new Map(table.map(({ event, read }) => [event, read]));

/** Registers every handler of the table on a connection; a torn-down connection takes them with it. */
export function registerHubHandlers(connection: Pick<HubConnection, 'on'>): void {
  for (const [event, handler] of hubEventHandlers) connection.on(event, handler);
}
