// @vitest-environment node
// The English interface shows no Turkish fixed text: neither a dictionary
// entry nor a text written into a module (a label, a placeholder, a toast, an
// empty state, a notification). A Turkish text shows by its letters, so both
// are read for them here: the English dictionary by its entries, every module
// of the client by the compiler's reading of its literals.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { dictionaryNamespaces } from './dictionary';
import { isPluralEntry } from './plural';
import type { MessageEntry } from './types';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const turkishLetters = /[çğıöşüÇĞİÖŞÜ]/;

// Proper names, which read the same in every language.
const properNames = new Set([
  // The language menu offers each language under its own name.
  'Türkçe',
]);

// Modules whose Turkish texts are never shown: what they hold is matched or
// passed on, and the callers show dictionary texts instead.
const unshownTexts: Record<string, string> = {
  'core/api/client.ts': "the wording of the service's platform-ban answer, matched to recognise one",
  'core/bridge/commands.ts': "the wrappers' Error texts; callers show a dictionary text for each",
};

// What an entry may be given: counts of one and of many, a name, nothing.
const sampleParams = [{}, { count: 1 }, { count: 2, name: 'N', value: 'V' }];

function entryTexts(entry: MessageEntry): string[] {
  if (isPluralEntry(entry)) return Object.values(entry.plural).flatMap((form) => entryTexts(form));
  return typeof entry === 'function' ? sampleParams.map((params) => entry(params)) : [entry];
}

function sourceFiles(directory: string): string[] {
  return readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    if (entry.isDirectory()) return ['node_modules', 'test', 'testing', 'locales'].includes(entry.name) ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.(test|d)\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

function isLogCall(node: ts.Node): boolean {
  return (
    ts.isCallExpression(node) &&
    ts.isPropertyAccessExpression(node.expression) &&
    ts.isIdentifier(node.expression.expression) &&
    node.expression.expression.text === 'console'
  );
}

/** The texts a module writes: string and template literals and JSX text; logs and module names left out. */
function writtenTexts(source: ts.SourceFile): { line: number; text: string }[] {
  const found: { line: number; text: string }[] = [];
  const add = (node: ts.Node, text: string) => {
    if (text.trim() !== '') found.push({ line: source.getLineAndCharacterOfPosition(node.getStart(source)).line + 1, text: text.trim() });
  };
  const visit = (node: ts.Node) => {
    if (isLogCall(node) || ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) return;
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) || ts.isJsxText(node)) add(node, node.text);
    if (ts.isTemplateExpression(node)) add(node, [node.head.text, ...node.templateSpans.map((span) => span.literal.text)].join('…'));
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function parse(path: string, text: string): ts.SourceFile {
  return ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
}

const turkish = (text: string) => turkishLetters.test(text) && !properNames.has(text);

describe('the English interface', () => {
  it('has no Turkish entry in its dictionary', () => {
    const found = Object.values(dictionaryNamespaces.en).flatMap((entries) =>
      Object.entries(entries as Record<string, MessageEntry>).flatMap(([key, entry]) =>
        entryTexts(entry)
          .filter(turkish)
          .map((text) => `${key}: ${text}`),
      ),
    );
    expect(found).toEqual([]);
  });

  it('shows no Turkish text written into a module', () => {
    const found = sourceFiles(webRoot).flatMap((path) => {
      const name = relative(webRoot, path);
      if (name in unshownTexts) return [];
      return writtenTexts(parse(path, readFileSync(path, 'utf8')))
        .filter(({ text }) => turkish(text))
        .map(({ line, text }) => `${name}:${line}: ${text}`);
    });
    expect(found).toEqual([]);
  });
});

describe('the reading of written texts', () => {
  it.each([
    ["const a = 'Kapat';", ['Kapat']],
    ['const a = `${n} tepki`;', ['… tepki']],
    ['const a = <b title="Aç">Çık</b>;', ['Aç', 'Çık']],
    ["console.warn('başlatılamadı', error);", []],
    ["import { x } from './çizim';", []],
    ['// Gönder\nconst a = 1;', []],
  ])('%s', (code, texts) => {
    expect(writtenTexts(parse('case.tsx', code)).map(({ text }) => text)).toEqual(texts);
  });
});
