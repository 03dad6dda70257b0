import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as records from '../index';
import { sampleFor, wrongFieldOutcomes } from '../../test/wrongFields';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

// Every reader the records export, read from the module, so a new one joins; the pages are made per kind of message.
const notReaders = new Set(['readAnswer', 'readOrDrop']);
const readers: [string, records.Reader<unknown>][] = [
  ...(Object.entries(records) as [string, unknown][])
    .filter(([name, value]) => /^read[A-Z]/.test(name) && !notReaders.has(name) && typeof value === 'function')
    .map(([name, value]) => [name, value as records.Reader<unknown>] as [string, records.Reader<unknown>]),
  ['a page of channel messages', records.pageReader(records.readChannelMessage)],
  ['a page of conversation messages', records.pageReader(records.readConversationMessage)],
  ['the messages around one', records.contextReader(records.readChannelMessage)],
];

describe('every record the service sends, with a wrong value in each field', () => {
  it.each(readers)('%s has its notes written beside it, and reads its own sample as it is', (_name, read) => {
    expect(records.readerNote(read)).toBeDefined();
    expect(read(sampleFor(read), '')).toEqual(sampleFor(read));
  });

  it.each(readers)('%s mends or refuses each wrong field as its notes say, and never keeps the wrong value', (_name, read) => {
    const { done, noted } = wrongFieldOutcomes(read);
    expect(done).toEqual(noted);
  });
});
