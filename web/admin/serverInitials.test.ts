import { describe, expect, it } from 'vitest';
import { serverInitials } from './serverInitials';

describe('serverInitials', () => {
  it.each([
    ['deep  circuit lab', 'DC'],
    ['x', 'X'],
    ['Quorvel Lounge', 'QL'],
    ['study hall of fame', 'SH'],
    [' leading space', 'LS'],
    ['', ''],
    ['   ', ''],
    // Not the Turkish upper case: the rule ignores the language.
    ['istanbul ılık', 'II'],
    ['🎮 gamers', '🎮G'],
    ['çay ocağı', 'ÇO'],
  ])('%j gives %j', (name, initials) => {
    expect(serverInitials(name)).toBe(initials);
  });
});
