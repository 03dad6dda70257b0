// @vitest-environment node
// Names are other people's text. A record's label has a type of its own
// (`UserLabel`) that no string operation, template, attribute or React child
// takes: only the label form (`Label`, `labelText`, `isolateText`) turns it
// into text, so the compiler stops every place, `.ts` or `.tsx`, that would
// draw one raw. Here the compiler is shown the ways a label could be drawn; and
// every component that draws one is rendered by the hostile table
// (hostileLabels.test.tsx), so a new one that does not join it fails.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const tablePath = join(webRoot, 'workspace/hostileLabels.test.tsx');

// The label form, and the helpers that give a name's shown form (the avatar initial).
const labelHelpers = new Set(['labelText', 'isolateText', 'avatarInitial', 'serverInitials']);

function sourceFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' || entry.name === 'test' ? [] : sourceFiles(path);
    return /\.tsx$/.test(entry.name) && !/\.test\.tsx$/.test(entry.name) ? [path] : [];
  });
}

function parse(path: string, text = readFileSync(path, 'utf8')): ts.SourceFile {
  return ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
}

/** Whether a component draws a label: through `<Label>` or a helper of the label form. */
function drawsLabels(source: ts.SourceFile): boolean {
  let found = false;
  const visit = (node: ts.Node) => {
    if (ts.isJsxOpeningLikeElement(node) && node.tagName.getText(source) === 'Label') found = true;
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && labelHelpers.has(node.expression.text)) found = true;
    if (!found) ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [`${base}.tsx`, `${base}.ts`, join(base, 'index.tsx'), join(base, 'index.ts')]) if (existsSync(candidate)) return candidate;
  return null;
}

function importsOf(path: string): string[] {
  return parse(path)
    .statements.filter(ts.isImportDeclaration)
    .flatMap((statement) => {
      const target = resolveModule(path, (statement.moduleSpecifier as ts.StringLiteral).text);
      return target ? [target] : [];
    });
}

function reaches(from: string, to: string): boolean {
  const pending = [from];
  const reached = new Set(pending);
  while (pending.length > 0) {
    for (const next of importsOf(pending.pop()!)) {
      if (next === to) return true;
      if (!reached.has(next) && !next.includes('/core/')) {
        reached.add(next);
        pending.push(next);
      }
    }
  }
  return false;
}

// Components the table renders inside one it imports: the part, and the
// component of the table that shows it.
const shownWithin: Record<string, string> = {
  'admin/dock/ServerDockButton.tsx': 'admin/dock/ServerDock.tsx',
  'admin/sidebar/ChannelRow.tsx': 'admin/sidebar/ChannelSidebar.tsx',
  'admin/sidebar/ChannelTree.tsx': 'admin/sidebar/ChannelSidebar.tsx',
  'admin/sidebar/ServerHeader.tsx': 'admin/sidebar/ChannelSidebar.tsx',
  'admin/sidebar/voice/VoiceUserList.tsx': 'admin/sidebar/ChannelSidebar.tsx',
  'chat/attachments/AttachmentImage.tsx': 'chat/attachments/MessageAttachments.tsx',
  'members/menu/MemberMenuView.tsx': 'members/menu/MemberContextMenu.tsx',
  'members/menu/MenuSubmenu.tsx': 'members/menu/MemberContextMenu.tsx',
  'admin/sidebar/SidebarContextMenu.tsx': 'admin/sidebar/ChannelSidebar.tsx',
  'chat/reactions/ReactionTray.tsx': 'chat/message/MessageRow.tsx',
  'social/RoleChip.tsx': 'social/MemberPopout.tsx',
  'social/friends/PersonCard.tsx': 'social/friends/RequestSections.tsx',
};

// The label form itself aside.
const components = sourceFiles(webRoot).filter((path) => relative(webRoot, path) !== 'core/ui/Label.tsx');
const draws = new Map(components.map((path) => [relative(webRoot, path), drawsLabels(parse(path))]));

describe('labels drawn from records', () => {
  it('are drawn only by components the hostile table renders', () => {
    const table = new Set(importsOf(tablePath).map((path) => relative(webRoot, path)));
    const drawing = [...draws].filter(([, found]) => found).map(([path]) => path);
    const missing = drawing.filter((path) => !table.has(path) && !(path in shownWithin));
    expect(missing).toEqual([]);
  });

  it('knows where every part it lets through is rendered', () => {
    const table = new Set(importsOf(tablePath).map((path) => relative(webRoot, path)));
    const wrong = Object.entries(shownWithin).filter(
      ([part, within]) => !draws.get(part) || !table.has(within) || !reaches(join(webRoot, within), join(webRoot, part)),
    );
    expect(wrong).toEqual([]);
  });
});

describe("a contact's shared servers", () => {
  it('are worded where they are drawn, never taken from the stored text, which keeps the language it was built in', () => {
    const stored = sourceFiles(webRoot).filter((path) => /\.sharedServerLabel\b/.test(readFileSync(path, 'utf8')));
    expect(stored.map((path) => relative(webRoot, path))).toEqual([]);
  });
});

// What the compiler is shown: a module of the client that takes records and draws from them.
const preamble = `
import type { Channel, ConversationSummary, Server, ServerMember } from '../core/records';
import { isolateText, labelText } from '../core/format';
import { translate } from '../core/i18n';
import { Label } from '../core/ui/Label';
declare const server: Server;
declare const channel: Channel;
declare const member: ServerMember;
declare const call: ConversationSummary;
`;

const raw: Array<[string, string]> = [
  ['a name as a child', '<b>{member.displayName}</b>'],
  ['a name as a tooltip', '<b title={server.name} />'],
  ['a handle as an accessible name', '<b aria-label={member.username} />'],
  ['a nickname taken out of its record', 'export function Row() { const { nickname } = member; return <b>{nickname}</b>; }'],
  ['names joined in a template, in a .ts helper', 'export function location() { return `${server.name} / ${channel.name}`; }'],
  ['names joined with +', 'export const line = server.name + " / " + channel.name;'],
  ['a trimmed call name', 'export const title = call.name?.trim() ?? "";'],
  ['a name put in a translated sentence', 'export const line = translate("chat.placeholder", { channel: channel.name });'],
  ['a topic passed on as text', 'export const topic: string | null = channel.topic;'],
];

const clean: Array<[string, string]> = [
  ['the label form as a child', '<b>{labelText(member.displayName)}</b>'],
  ['the label component', '<Label text={server.name} />'],
  ['names joined in their shown form', 'export function location() { return `${isolateText(server.name)} / ${isolateText(channel.name)}`; }'],
  ['a shown name in a translated sentence', 'export const line = translate("chat.placeholder", { channel: isolateText(channel.name) });'],
];

/** The compiler's errors for each case, checked as a module of the client among the others. */
function compile(cases: Array<[string, string]>): number[] {
  const parsed = ts.getParsedCommandLineOfConfigFile(join(webRoot, 'tsconfig.json'), {}, { ...ts.sys, onUnRecoverableConfigFileDiagnostic: () => undefined })!;
  const files = cases.map((_entry, index) => join(webRoot, `workspace/labelCase${index}.tsx`));
  // A case that is an element is drawn by a component; any other is a module's own code.
  const body = (code: string) => (code.startsWith('<') ? `export const Drawn = () => ${code};` : code);
  const texts = new Map(files.map((file, index) => [file, `${preamble}\n${body(cases[index]![1])}\n`]));
  const host = ts.createCompilerHost(parsed.options);
  const readFile = host.readFile.bind(host);
  const getSourceFile = host.getSourceFile.bind(host);
  host.readFile = (file) => texts.get(file) ?? readFile(file);
  host.fileExists = (file) => texts.has(file) || ts.sys.fileExists(file);
  host.getSourceFile = (file, language) => (texts.has(file) ? ts.createSourceFile(file, texts.get(file)!, language, true, ts.ScriptKind.TSX) : getSourceFile(file, language));
  const program = ts.createProgram(files, { ...parsed.options, noUnusedLocals: false }, host);
  return files.map((file) => program.getSemanticDiagnostics(program.getSourceFile(file)).length);
}

describe('the compiler', () => {
  it('refuses every raw draw of a label and takes each through the label form', () => {
    const errors = compile([...raw, ...clean]);
    const refused = raw.map(([name], index) => [name, errors[index]! > 0]);
    const taken = clean.map(([name], index) => [name, errors[raw.length + index]]);
    expect(refused).toEqual(raw.map(([name]) => [name, true]));
    expect(taken).toEqual(clean.map(([name]) => [name, 0]));
  }, 120_000);
});
