// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { SlashCommand } from '../../core/records';
import { makeMember, makeMessage } from '../../core/test/storeFactories';
import { replyBarText, replyPreviewText } from './replyPreview';
import { findSlashCommandQuery, formatCommandSyntax, insertCommand, parseSlashCommand, slashSuggestions } from './slashCommands';

const command = (name: string, botDisplayName: string, description = ''): SlashCommand => ({
  id: `${name}:${botDisplayName}`,
  name,
  description,
  botDisplayName,
  botAvatarUrl: null,
  options: [],
});

describe('the command word', () => {
  it.each([
    ['/ro', 3, { query: 'ro', commandStart: 1, commandEnd: 3 }],
    ['  /RoLl 6', 5, { query: 'ro', commandStart: 3, commandEnd: 7 }],
    ['/roll 6', 5, { query: 'roll', commandStart: 1, commandEnd: 5 }],
    ['/roll 6', 6, null],
    ['/', 1, { query: '', commandStart: 1, commandEnd: 1 }],
    ['a /roll', 7, null],
    ['/roll', -1, null],
    ['  /roll', 1, null],
  ])('findSlashCommandQuery(%j, %i)', (text, caret, expected) => {
    expect(findSlashCommandQuery(text, caret)).toEqual(expected);
  });

  it.each([
    ['/Roll  2d6  ', { name: 'roll', rawArguments: '2d6' }],
    [' /ping', { name: 'ping', rawArguments: '' }],
    ['/roll\nline two', { name: 'roll', rawArguments: 'line two' }],
    ['/', null],
    ['/ roll', null],
    ['roll', null],
  ])('parseSlashCommand(%j)', (text, expected) => {
    expect(parseSlashCommand(text)).toEqual(expected);
  });

  it.each([
    ['/ro', { value: '/roll ', caret: 6 }],
    ['/ro 6', { value: '/roll 6', caret: 6 }],
    ['/roll 6', { value: '/roll 6', caret: 6 }],
  ])('picking "roll" in %j', (text, expected) => {
    expect(insertCommand(text, findSlashCommandQuery(text, 3)!, 'roll')).toEqual(expected);
  });

  it('writes required options in angle brackets and optional ones in square brackets', () => {
    expect(formatCommandSyntax({ name: 'roll', options: [] })).toBe('/roll');
    expect(formatCommandSyntax({ name: 'roll', options: [{ name: 'sides', required: true }, { name: 'times', required: false }] })).toBe('/roll <sides> [times]');
  });
});

describe('suggestions', () => {
  const commands = [
    command('unroll', 'Zed'),
    command('roll', 'Zed'),
    command('roll', 'Amy'),
    command('ping', 'Roller'),
    command('echo', 'Bot', 'Rolls back what you say'),
    command('help', 'Bot'),
  ];

  it('puts names starting with the word first, then by name and bot, and matches descriptions and bots', () => {
    expect(slashSuggestions(commands, 'Rol').map((entry) => entry.id)).toEqual(['roll:Amy', 'roll:Zed', 'echo:Bot', 'ping:Roller', 'unroll:Zed']);
    expect(slashSuggestions(commands, '')).toHaveLength(6);
  });

  it('offers at most eight', () => {
    const many = Array.from({ length: 12 }, (_, i) => command(`c${String(i).padStart(2, '0')}`, 'Bot'));
    expect(slashSuggestions(many, 'c').map((entry) => entry.name)).toEqual(['c00', 'c01', 'c02', 'c03', 'c04', 'c05', 'c06', 'c07']);
  });
});

describe('the reply bar', () => {
  const bob = makeMember({ userId: '11111111-1111-4111-8111-111111111111', displayName: 'Bob' });
  const file = (fileName: string) => ({ id: fileName, fileName, url: '', contentType: 'text/plain', sizeBytes: 1, isImage: false });

  it.each([
    ['no message', null, ''],
    ['text with a mention', makeMessage({ content: `  hi <@${bob.userId}>  ` }), 'hi @Bob'],
    ['no text, no files', makeMessage({ content: ' ' }), ''],
    ['no text, one file', makeMessage({ content: '', attachments: [file('a.pdf')] }), 'a.pdf'],
    ['no text, three files', makeMessage({ content: '', attachments: [file('a'), file('b'), file('c')] }), '3 files'],
  ])('%s', (_name, message, expected) => {
    expect(replyPreviewText(message, [bob], [])).toBe(expected);
  });

  it('shows one line of at most 80 characters, never splitting an emoji', () => {
    expect(replyBarText('a\n\n b\t c')).toBe('a b c');
    const long = `${'x'.repeat(79)}😀😀`;
    expect(replyBarText(long)).toBe(`${'x'.repeat(79)}😀`);
  });
});
