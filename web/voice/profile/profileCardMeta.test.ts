// The profile card's badges and voice location.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ConversationMember, ConversationSummary } from '../../core/records';
import { makeChannel, makeServer } from '../../core/test/storeFactories';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { activeVoiceLocation, hubPingBadge, voiceQualityBadge } from './profileCardMeta';

// The tables read in Turkish, the texts as given; English is checked with the card.
beforeEach(() => useSettingsStore.setState({ localePreference: 'tr' }));
afterEach(() => useSettingsStore.setState({ localePreference: 'system' }));

describe('hubPingBadge', () => {
  it.each([
    ['connected', 80, 4, 'online', 'Ping • 80 ms'],
    ['connected', 81, 3, 'online', 'Ping • 81 ms'],
    ['connected', 140, 3, 'online', 'Ping • 140 ms'],
    ['connected', 220, 2, 'online', 'Ping • 220 ms'],
    ['connected', 221, 1, 'online', 'Ping • 221 ms'],
    ['connected', null, 3, 'online', 'Ping'],
    ['error', 40, 4, 'offline', 'Ping • bağlantı yok'],
    ['disconnected', null, 4, 'offline', 'Ping • bağlantı yok'],
    ['connecting', 40, 0, 'neutral', 'Ping • bağlanıyor'],
  ] as const)('hub %s at %s ms: %i bars, %s, %j', (status, latency, activeBars, variant, tooltip) => {
    expect(hubPingBadge(status, latency)).toEqual({ activeBars, variant, tooltip });
  });
});

describe('voiceQualityBadge', () => {
  it.each([
    ['no room yet', 'channel', null, null, true, 'unknown', 0, 'neutral', 'Ses sunucusu • bağlı değil'],
    ['joining', 'channel', 'c1', null, true, 'unknown', 0, 'neutral', 'Ses sunucusu • bağlanıyor'],
    ['measuring', 'channel', 'c1', null, false, 'unknown', 1, 'neutral', 'Ses sunucusu • ölçülüyor'],
    ['excellent', 'channel', 'c1', null, false, 'excellent', 4, 'online', 'Ses sunucusu • çok iyi'],
    ['good', 'channel', 'c1', null, false, 'good', 3, 'online', 'Ses sunucusu • iyi'],
    ['poor', 'channel', 'c1', null, false, 'poor', 2, 'online', 'Ses sunucusu • zayıf'],
    ['a lost call', 'conversation', null, 'dm1', false, 'lost', 4, 'offline', 'Sesli sohbet • bağlantı koptu'],
  ] as const)('%s', (_name, scope, channelId, conversationId, connecting, quality, activeBars, variant, tooltip) => {
    expect(voiceQualityBadge(scope, channelId, conversationId, connecting, quality)).toEqual({ activeBars, variant, tooltip });
  });
});

const member = (displayName: string): ConversationMember => ({ userId: displayName, username: displayName.toLowerCase(), displayName, avatarUrl: null, status: 'online' }) as ConversationMember;
const summary = (id: string, name: string | null, names: string[]): ConversationSummary => ({
  id,
  type: 'group',
  name,
  members: names.map(member),
  lastMessage: null,
  lastMessageAt: null,
  updatedAt: '2026-01-01T00:00:00Z',
});

describe('activeVoiceLocation', () => {
  const servers = [makeServer({ id: 's1', name: 'Alpha' }), makeServer({ id: 's2', name: 'Beta' })];
  const channels = {
    s1: [makeChannel({ id: 'text-1', serverId: 's1', type: 'text', name: 'general' })],
    s2: [makeChannel({ id: 'voice-2', serverId: 's2', type: 'voice', name: 'Lounge' }), makeChannel({ id: 'text-1', serverId: 's2', type: 'text', name: 'dup' })],
  };
  const summaries = {
    named: summary('named', '  Weekend  ', ['A', 'B']),
    unnamed: summary('unnamed', null, ['A', 'B', 'C', 'D']),
    blank: summary('blank', ' ', [' ']),
  };
  it.each([
    ['a named conversation, trimmed', 'conversation', null, 'named', { serverName: null, channelName: 'Weekend' }],
    ['an unnamed one: the first three members', 'conversation', null, 'unnamed', { serverName: null, channelName: 'A, B, C' }],
    ['no usable name at all', 'conversation', null, 'blank', { serverName: null, channelName: 'Sesli sohbet' }],
    ['a conversation without a summary', 'conversation', null, 'missing', { serverName: null, channelName: 'Sesli sohbet' }],
    ['a voice channel of the second server', 'channel', 'voice-2', null, { serverName: 'Beta', channelName: 'Lounge' }],
    ['a text channel is no voice location', 'channel', 'text-1', null, null],
    ['a channel not among the loaded lists', 'channel', 'voice-9', null, null],
    ['no session', null, null, null, null],
  ] as const)('%s', (_name, scope, channelId, conversationId, expected) => {
    expect(activeVoiceLocation(servers, channels, summaries, scope, channelId, conversationId)).toEqual(expected);
  });
});
