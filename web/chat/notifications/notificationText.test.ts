import { beforeEach, describe, expect, it } from 'vitest';
import type { AppNotification } from '../../core/notifications/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { makeChannel, makeNotification, makeServer } from '../../core/test/storeFactories';
import {
  notificationAvatarLetter,
  notificationChannelName,
  notificationHeadline,
  notificationKindLabel,
  notificationPreview,
  notificationServerName,
  unreadBadgeText,
} from './notificationText';

beforeEach(() => useSettingsStore.getState().setLocalePreference('en'));

const n = (overrides: Partial<AppNotification>) => makeNotification({ title: null, ...overrides });

describe('notification texts', () => {
  it.each<[string, Partial<AppNotification>, string, string]>([
    ['a mention', { type: 'channelTag', actorDisplayName: 'Bob' }, 'Mention', 'Bob mentioned you'],
    ['a mention by someone unnamed', { type: 'channelTag', actorDisplayName: null }, 'Mention', 'Someone mentioned you'],
    ['a title of spaces', { type: 'reply', title: '   ', actorDisplayName: 'Bob' }, 'Reply', 'Bob replied to your message'],
    ['a title', { type: 'reply', title: '  Hello ' }, 'Reply', 'Hello'],
    ['a reaction', { type: 'reaction', actorDisplayName: 'Bob' }, 'Reaction', 'Bob reacted to your message'],
    ['a friend request', { type: 'friendRequest', actorDisplayName: 'Bob' }, 'Friend', 'Bob sent you a friend request'],
    // The service's title names the actor: the sentence sets the name apart instead.
    ['a request titled with a right-to-left name', { type: 'friendRequest', actorDisplayName: 'علی', title: 'علی sent you a friend request' }, 'Friend', '\u2068علی\u2069 sent you a friend request'],
    ['an accepted request', { type: 'friendAccepted', actorDisplayName: 'Bob' }, 'Friend', 'Bob accepted your request'],
    ['a conversation without a name', { type: 'conversation', conversationName: null }, 'Conversation', 'New conversation activity'],
    ['a named conversation', { type: 'conversation', conversationName: 'Weekend' }, 'Conversation', 'Weekend'],
    ['a call without a name', { type: 'conversationVoicePing', conversationName: null }, 'Call', 'Voice conversation invite'],
    ['a system notice with an actor', { type: 'system', actorDisplayName: 'Quorvel team' }, 'Notification', 'Quorvel team'],
    ['a system notice', { type: 'system', actorDisplayName: null }, 'Notification', 'New notification'],
  ])('%s', (_name, fields, kind, headline) => {
    const notification = n(fields);
    expect([notificationKindLabel(notification), notificationHeadline(notification)]).toEqual([kind, headline]);
  });

  it.each<[Partial<AppNotification>, string]>([
    [{ preview: ' first ', body: 'second' }, 'first'],
    [{ preview: '  ', body: ' second ' }, 'second'],
    [{ preview: null, body: null, type: 'channelTag' }, 'Open the notification to see the latest chat details.'],
    [{ preview: '', body: '', type: 'reply' }, 'Open the notification to see the details.'],
  ])('previews %j as %s', (fields, preview) => {
    expect(notificationPreview(n(fields))).toBe(preview);
  });

  it.each<[Partial<AppNotification>, string]>([
    [{ actorDisplayName: ' bob', serverName: 'Lounge' }, 'B'],
    [{ actorDisplayName: '  ', serverName: 'lounge' }, 'L'],
    [{ actorDisplayName: null, serverName: null, channelName: 'ğeneral' }, 'Ğ'],
    [{ actorDisplayName: null, serverName: null, channelName: null }, 'Q'],
  ])('takes the avatar letter of %j', (fields, letter) => {
    expect(notificationAvatarLetter(n(fields))).toBe(letter);
  });

  it('names the place: conversation, server, the store, or the unknown server', () => {
    const servers = [makeServer({ id: 's-1', name: 'From store' })];
    const channels = { 's-1': [makeChannel({ id: 'c-1', name: 'stored-channel' })] };
    expect(notificationServerName(n({ conversationName: 'Trip', serverName: 'Lounge' }), servers)).toBe('Trip');
    expect(notificationServerName(n({ serverName: null, serverId: 's-1' }), servers)).toBe('From store');
    expect(notificationServerName(n({ serverName: null, serverId: 'gone' }), servers)).toBe('Unknown server');
    expect(notificationChannelName(n({ channelName: '', serverId: 's-1', channelId: 'c-1' }), channels)).toBe('stored-channel');
    expect(notificationChannelName(n({ channelName: null, serverId: null, channelId: 'c-1' }), channels)).toBe('');
    expect(notificationChannelName(n({ channelName: null, serverId: 's-1', channelId: 'gone' }), channels)).toBe('');
  });

  it.each([
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('shows %i unread as %s', (count, text) => {
    expect(unreadBadgeText(count)).toBe(text);
  });

  it('speaks Turkish when the user does', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    expect(notificationHeadline(n({ type: 'channelTag', actorDisplayName: null }))).toBe('Birisi seni etiketledi');
    expect(notificationServerName(n({ serverName: null, serverId: 'gone' }), [])).toBe('Bilinmeyen sunucu');
  });
});
