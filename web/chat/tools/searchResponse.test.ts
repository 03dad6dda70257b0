import { describe, expect, it } from 'vitest';
import { translateFor, type Translator } from '../../core/i18n';
import { makeMessage } from '../../core/test/storeFactories';
import { messagePreview } from './messagePreview';
import { normalizeSearchResponse } from './searchResponse';

const t: Translator = (key, params) => translateFor('en', key, params);
const m = (id: string, content = `text ${id}`, extra: object = {}) => makeMessage({ id, content, ...extra });
const shape = (answer: unknown) => {
  const page = normalizeSearchResponse(answer, t);
  return { ids: page.results.map((result) => result.message.id), excerpts: page.results.map((result) => result.excerpt), next: page.nextCursor };
};

describe('normalizeSearchResponse', () => {
  it.each<[string, unknown, { ids: string[]; next: string | null }]>([
    ['messages with a cursor', { messages: [m('a'), m('b')], beforeMessageId: 'b' }, { ids: ['a', 'b'], next: 'b' }],
    ['messages with a null cursor', { messages: [m('a')], beforeMessageId: null }, { ids: ['a'], next: null }],
    // An empty cursor would ask for the first page again, forever.
    ['messages with an empty cursor', { messages: [m('a')], beforeMessageId: '' }, { ids: ['a'], next: null }],
    ['a plain list never offers more', [m('a'), m('b')], { ids: ['a', 'b'], next: null }],
    ['results before messages and items', { results: [{ message: m('r') }], messages: 'no', items: [m('i')], nextCursor: 'n1' }, { ids: ['r'], next: 'n1' }],
    ['items with a cursor field', { items: [m('i')], cursor: 'c1' }, { ids: ['i'], next: 'c1' }],
    ['the first text cursor wins', { results: [], nextCursor: 7, beforeMessageId: 'b1', cursor: 'c1' }, { ids: [], next: 'b1' }],
    ['an object with no list', { total: 3 }, { ids: [], next: null }],
    ['nothing', null, { ids: [], next: null }],
    ['a text', 'oops', { ids: [], next: null }],
    ['hits that are not messages are dropped', [m('a'), { id: 5 }, { message: null }, 'x', { message: { id: 'c' } }, m('d', 'x', { createdAt: 'not a time' }), { message: m('b') }], { ids: ['a', 'b'], next: null }],
  ])('%s', (_name, answer, expected) => {
    expect(shape(answer)).toMatchObject(expected);
  });

  it('takes a hit without `message` as the message itself, and a blank excerpt gives the preview', () => {
    const long = 'x'.repeat(181);
    expect(shape([{ ...m('a', 'hello'), excerpt: '   ' }, { message: m('b', long), excerpt: 'kept <b>as text</b>' }]).excerpts).toEqual([
      'hello',
      'kept <b>as text</b>',
    ]);
    expect(shape([m('c', long)]).excerpts[0]).toBe(`${'x'.repeat(177)}...`);
    const file = { id: 'f', fileName: 'a.txt', url: 'https://cdn.test/a.txt', contentType: 'text/plain', sizeBytes: 1, isImage: false };
    expect(shape([m('d', '  ', { attachments: [file, { ...file, id: 'g' }] })]).excerpts[0]).toBe('2 attachment messages');
  });
});

describe('messagePreview', () => {
  it.each([
    ['160 characters stay whole', 'y'.repeat(160), 'y'.repeat(160)],
    ['161 become 157 and "..."', 'y'.repeat(161), `${'y'.repeat(157)}...`],
    ['mentions stay as stored', '  hi <@u1>  ', 'hi <@u1>'],
  ])('%s', (_name, content, expected) => {
    expect(messagePreview({ content, attachments: [] }, 160, t)).toBe(expected);
  });

  it('falls back to the attachment count, then to "no content"', () => {
    expect(messagePreview({ content: '', attachments: [{}, {}] as never }, 160, t)).toBe('2 attachment messages');
    expect(messagePreview({ content: ' ', attachments: [] }, 160, t)).toBe('No content available');
  });
});
