import { describe, expect, it } from 'vitest';
import type { Message } from '../../core/records';
import { makeMessage } from '../../core/test/storeFactories';
import { isUnreadRecent, parseTimeMs, startsMessageGroup } from './grouping';

const at = (ms: number) => new Date(Date.UTC(2026, 0, 1) + ms).toISOString();
const msg = (id: string, authorId: string, createdAt: string): Message => makeMessage({ id, authorId, createdAt });

describe('author groups', () => {
  it.each([
    ['the first message', [msg('a', 'ada', at(0))], 0, true],
    ['another author', [msg('a', 'ada', at(0)), msg('b', 'ben', at(1_000))], 1, true],
    ['the same author exactly five minutes later', [msg('a', 'ada', at(0)), msg('b', 'ada', at(300_000))], 1, false],
    ['the same author a millisecond past five minutes', [msg('a', 'ada', at(0)), msg('b', 'ada', at(300_001))], 1, true],
    ['the same author with an unreadable time', [msg('a', 'ada', at(0)), msg('b', 'ada', 'yesterday')], 1, false],
    ['the same author after an unreadable time', [msg('a', 'ada', 'soon'), msg('b', 'ada', at(900_000))], 1, false],
    ['the same author earlier (clock skew)', [msg('a', 'ada', at(600_000)), msg('b', 'ada', at(0))], 1, false],
  ])('%s', (_name, messages, index, expected) => {
    expect(startsMessageGroup(messages, index)).toBe(expected);
  });

  it('takes the header from the former first row when an older page by the same author goes in front', () => {
    const page = [msg('old', 'ada', at(0))];
    const held = [msg('first', 'ada', at(60_000)), msg('next', 'ben', at(70_000))];
    expect(startsMessageGroup(held, 0)).toBe(true);
    expect(startsMessageGroup([...page, ...held], 1)).toBe(false);
  });
});

describe('new since the last visit', () => {
  const joined = parseTimeMs(at(10_000));
  const firstUnread = parseTimeMs(at(50_000));
  it.each([
    ['own message', msg('x', 'me', at(60_000)), 'x', firstUnread, joined, false],
    ['unreadable time', msg('x', 'ben', 'later'), 'x', firstUnread, joined, false],
    ['before joining, even as the first unread', msg('x', 'ben', at(5_000)), 'x', firstUnread, joined, false],
    ['at the join time', msg('x', 'ben', at(10_000)), null, firstUnread, joined, false],
    ['the first unread message itself', msg('x', 'ben', at(20_000)), 'x', firstUnread, joined, true],
    ['no unread marker', msg('x', 'ben', at(60_000)), null, null, joined, false],
    ['at the unread time', msg('x', 'ben', at(50_000)), null, firstUnread, joined, false],
    ['after the unread time', msg('x', 'ben', at(50_001)), null, firstUnread, joined, true],
    ['unknown join time', msg('x', 'ben', at(5_000)), 'x', firstUnread, null, true],
  ])('%s', (_name, message, firstUnreadId, firstUnreadAtMs, joinedAtMs, expected) => {
    expect(isUnreadRecent(message, 'me', firstUnreadId, firstUnreadAtMs, joinedAtMs)).toBe(expected);
  });
});
