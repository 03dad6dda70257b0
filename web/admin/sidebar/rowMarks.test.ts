import { describe, expect, it } from 'vitest';
import { channelRowMarks, mentionBadgeText, type RowMarkInput } from './rowMarks';

const text = { id: 'text', type: 'text' } as const;
const voice = { id: 'voice', type: 'voice' } as const;
const base = { activeChannelId: null, voiceChannelId: null, unreadCount: 0, mentionCount: 0, voiceUserCount: 0 };

describe('the marks of a channel row', () => {
  it.each<[string, RowMarkInput, Partial<ReturnType<typeof channelRowMarks>>]>([
    ['an unread text channel', { ...base, channel: text, unreadCount: 3 }, { unread: true, active: false, badges: [] }],
    ['the active text channel shows no unread mark, whatever its count', { ...base, channel: text, unreadCount: 3, activeChannelId: 'text' }, { unread: false, active: true }],
    ['a voice channel is never unread', { ...base, channel: voice, unreadCount: 3 }, { unread: false }],
    ['mentions up to 99 read as they are', { ...base, channel: text, mentionCount: 99 }, { badges: [{ kind: 'mentions', text: '99' }] }],
    ['100 mentions read 99+', { ...base, channel: text, mentionCount: 100 }, { badges: [{ kind: 'mentions', text: '99+' }] }],
    ['the connected voice channel, while another is active', { ...base, channel: voice, voiceChannelId: 'voice', activeChannelId: 'text' }, { connected: true, badges: [{ kind: 'connected' }] }],
    ['the connected voice channel while it is the active one: no badge', { ...base, channel: voice, voiceChannelId: 'voice', activeChannelId: 'voice' }, { connected: true, active: true, badges: [] }],
    ['a voice channel with people counts them before the connected badge', { ...base, channel: voice, voiceUserCount: 2, voiceChannelId: 'voice' }, { badges: [{ kind: 'voiceUsers', count: 2 }, { kind: 'connected' }] }],
  ])('%s', (_case, input, expected) => {
    expect(channelRowMarks(input)).toMatchObject(expected);
  });

  it('cuts mention counts at 99', () => {
    expect([1, 99, 100, 1234].map(mentionBadgeText)).toEqual(['1', '99', '99+', '99+']);
  });
});
