// The server's slash commands as the composer reads them from the draft.
import { compareText, labelText, labelSource } from '../../core/format';
import type { SlashCommand } from '../../core/records';

interface SlashCommandQuery {
  /** The command word before the caret, trimmed and lower-cased. */
  query: string;
  /** Index just after the "/". */
  commandStart: number;
  /** Index of the first whitespace after the word, or the text's length. */
  commandEnd: number;
}

interface ParsedSlashCommand {
  name: string;
  rawArguments: string;
}

const maxSlashSuggestions = 8;

function commandWord(text: string): { start: number; end: number } | null {
  const slash = text.search(/\S/);
  if (slash < 0 || text[slash] !== '/') return null;
  const start = slash + 1;
  const rest = text.slice(start).search(/\s/);
  return { start, end: rest < 0 ? text.length : start + rest };
}

export function findSlashCommandQuery(text: string, caret: number): SlashCommandQuery | null {
  if (caret < 0) return null;
  const word = commandWord(text);
  if (!word || caret < word.start || caret > word.end) return null;
  return { query: text.slice(word.start, caret).trim().toLowerCase(), commandStart: word.start, commandEnd: word.end };
}

export function parseSlashCommand(text: string): ParsedSlashCommand | null {
  const word = commandWord(text);
  if (!word) return null;
  const name = text.slice(word.start, word.end).trim().toLowerCase();
  if (!name) return null;
  return { name, rawArguments: text.slice(word.end).trim() };
}

/** The command as shown: its name and its options' names are the bot's labels. */
export function formatCommandSyntax(command: Pick<SlashCommand, 'name' | 'options'>): string {
  const options = command.options.map((option) => (option.required ? `<${labelText(option.name)}>` : `[${labelText(option.name)}]`));
  const name = `/${labelText(command.name)}`;
  return options.length > 0 ? `${name} ${options.join(' ')}` : name;
}

/** Commands matching the typed word: prefix matches first, then by name and bot. */
export function slashSuggestions(commands: readonly SlashCommand[], query: string): SlashCommand[] {
  const q = query.trim().toLowerCase();
  const matches = q
    ? commands.filter(
        (command) =>
          labelSource(command.name).includes(q) ||
          labelSource(command.description).toLowerCase().includes(q) ||
          labelSource(command.botDisplayName).toLowerCase().includes(q),
      )
    : [...commands];
  return matches
    .sort((a, b) => {
      const prefix = Number(labelSource(b.name).startsWith(q)) - Number(labelSource(a.name).startsWith(q));
      return prefix || compareText(a.name, b.name) || compareText(a.botDisplayName, b.botDisplayName);
    })
    .slice(0, maxSlashSuggestions);
}

/** The draft with the command word replaced by the picked name, one space after it, and the caret there. */
export function insertCommand(text: string, query: SlashCommandQuery, name: string): { value: string; caret: number } {
  const before = text.slice(0, query.commandStart) + name;
  const after = text.slice(query.commandEnd);
  if (after === '') return { value: `${before} `, caret: before.length + 1 };
  if (/^\s/.test(after)) return { value: before + after, caret: before.length + 1 };
  return { value: `${before} ${after}`, caret: before.length + 1 };
}
