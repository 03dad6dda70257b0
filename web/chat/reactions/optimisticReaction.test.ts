import { describe, expect, it } from 'vitest';
import type { MessageReaction } from '../../core/records';
import { applyOptimisticReaction } from './optimisticReaction';

const fire = (count: number, mine: boolean): MessageReaction => ({ key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count, reactedByCurrentUser: mine });
const party = { id: 'e1', name: 'party', imageUrl: 'https://cdn.test/party.png' };
const partyReaction = (count: number, mine: boolean, record: typeof party | null = party): MessageReaction => ({
  key: 'e1',
  kind: 'custom',
  unicodeEmoji: null,
  customEmoji: record,
  count,
  reactedByCurrentUser: mine,
});

describe('applyOptimisticReaction', () => {
  it.each<[string, MessageReaction[], Parameters<typeof applyOptimisticReaction>[1], boolean, MessageReaction[]]>([
    ['a new emoji goes at the end with count 1', [partyReaction(2, false)], { unicodeEmoji: '🔥' }, false, [partyReaction(2, false), fire(1, true)]],
    ['adding to another’s reaction counts the user in', [fire(2, false)], { unicodeEmoji: '🔥' }, false, [fire(3, true)]],
    ['adding again changes nothing', [fire(2, true)], { unicodeEmoji: '🔥' }, false, [fire(2, true)]],
    ['removing the last one drops the entry', [fire(1, true), partyReaction(1, false)], { unicodeEmoji: '🔥' }, true, [partyReaction(1, false)]],
    ['removing keeps the entry’s place', [fire(3, true), partyReaction(1, false)], { unicodeEmoji: '🔥' }, true, [fire(2, false), partyReaction(1, false)]],
    // Removing what the user never reacted with must not take away someone else's.
    ['removing what the user has not reacted with changes nothing', [fire(2, false)], { unicodeEmoji: '🔥' }, true, [fire(2, false)]],
    ['removing an absent emoji changes nothing', [fire(2, false)], { unicodeEmoji: '👍' }, true, [fire(2, false)]],
    ['a key without an id changes nothing', [fire(2, false)], { unicodeEmoji: '' }, false, [fire(2, false)]],
    ['a custom emoji takes the record given', [], { customEmojiId: 'e1' }, false, [partyReaction(1, true)]],
    ['a custom entry missing its record is found by its key', [partyReaction(1, false, null)], { customEmojiId: 'e1' }, false, [partyReaction(2, true, null)]],
  ])('%s', (_name, list, key, remove, expected) => {
    const record = 'customEmojiId' in key && list.length === 0 ? party : null;
    expect(applyOptimisticReaction(list, key, remove, record)).toEqual(expected);
  });

  it('a custom emoji is matched by id, never by a unicode entry with the same text', () => {
    const lookalike: MessageReaction = { ...fire(1, false), key: 'e1', unicodeEmoji: 'e1' };
    expect(applyOptimisticReaction([lookalike], { customEmojiId: 'e1' }, false, party)).toEqual([lookalike, partyReaction(1, true)]);
  });
});
