import { describe, expect, it } from 'vitest';
import { deleteConfirmationMatches } from './ServerExitDialog';

describe('deleteConfirmationMatches', () => {
  it.each([
    ['Night Owls', 'Night Owls', true],
    ['  Night Owls ', 'Night Owls', true],
    ['night owls', 'Night Owls', false],
    ['Night', 'Night Owls', false],
    // The name as the dialog shows it, without the zero-width space it holds.
    ['bob', '\u200Bbob', true],
    ['\u200Bbob', '\u200Bbob', true],
    ['bo', '\u200Bbob', false],
  ])('%j typed for %j: %s', (typed, name, matches) => {
    expect(deleteConfirmationMatches(typed, name)).toBe(matches);
  });
});
