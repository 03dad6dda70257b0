// Keeping mention ranges in step with a text the user edits.
import type { MentionRange, MentionType } from './mentionCodec';
import { labelText } from '../../core/format';
import type { UserLabel } from '../../core/records';

/** The "@" word the caret is in: from the "@" to the caret. */
interface MentionQuery {
  start: number;
  end: number;
  query: string;
}

const openers = new Set(['(', '[', '{']);

export function findMentionQuery(text: string, caret: number): MentionQuery | null {
  if (caret < 0) return null;
  const before = text.slice(0, caret);
  for (let index = before.length - 1; index >= 0; index -= 1) {
    const char = before[index]!;
    if (char === '@') {
      const previous = index === 0 ? '' : before[index - 1]!;
      if (index > 0 && !/\s/.test(previous) && !openers.has(previous)) return null;
      return { start: index, end: caret, query: before.slice(index + 1) };
    }
    if (/\s/.test(char)) return null;
  }
  return null;
}

interface MentionChoice {
  id: string;
  type: MentionType;
  label: UserLabel;
}

/** Puts "@label " in place of the query; later ranges move, ranges the query touched go. */
export function applyMention(
  text: string,
  ranges: readonly MentionRange[],
  query: MentionQuery,
  item: MentionChoice,
): { value: string; mentions: MentionRange[]; caret: number } {
  const shown = labelText(item.label);
  const inserted = `@${shown}`;
  const value = `${text.slice(0, query.start)}${inserted} ${text.slice(query.end)}`;
  const delta = inserted.length + 1 - (query.end - query.start);
  const kept: MentionRange[] = [];
  for (const range of ranges) {
    if (range.end <= query.start) kept.push(range);
    else if (range.start >= query.end) kept.push({ ...range, start: range.start + delta, end: range.end + delta });
  }
  kept.push({ id: item.id, type: item.type, label: shown, start: query.start, end: query.start + inserted.length });
  kept.sort((a, b) => a.start - b.start);
  return { value, mentions: kept, caret: query.start + inserted.length + 1 };
}

/** Ranges after an edit from `previous` to `next`; a range the edit touched becomes plain text. */
export function shiftMentionRanges(previous: string, next: string, ranges: readonly MentionRange[]): MentionRange[] {
  if (previous === next || ranges.length === 0) return ranges as MentionRange[];
  let prefix = 0;
  const shorter = Math.min(previous.length, next.length);
  while (prefix < shorter && previous[prefix] === next[prefix]) prefix += 1;
  let oldEnd = previous.length;
  let newEnd = next.length;
  while (oldEnd > prefix && newEnd > prefix && previous[oldEnd - 1] === next[newEnd - 1]) {
    oldEnd -= 1;
    newEnd -= 1;
  }
  const delta = newEnd - oldEnd;
  const shifted: MentionRange[] = [];
  for (const range of ranges) {
    if (range.end <= prefix) shifted.push(range);
    else if (range.start >= oldEnd) shifted.push({ ...range, start: range.start + delta, end: range.end + delta });
  }
  return shifted;
}
