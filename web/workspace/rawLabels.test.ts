// @vitest-environment node
// Names are other people's text: every place that draws one from a record goes
// through the label form (`Label`, `labelText`, `isolateText`), and the
// component that does so is rendered by the hostile table
// (hostileLabels.test.tsx). Both are checked here over every component, so a
// new one that draws a name raw, or draws it without joining the table, fails.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const tablePath = join(webRoot, 'workspace/hostileLabels.test.tsx');

// The user-controlled labels of the records (core/records): what people,
// servers, channels, categories, roles, conversations, files and sites are called.
const labelFields = new Set([
  'name',
  'displayName',
  'username',
  'nickname',
  'topic',
  'fileName',
  'authorDisplayName',
  'authorUsername',
  'actorDisplayName',
  'targetDisplayName',
  'creatorDisplayName',
  'botDisplayName',
  'serverName',
  'sourceServerName',
  'channelName',
  'siteName',
  'screenShareLabel',
]);

// Attributes a person reads or hears.
const shownAttributes = new Set(['title', 'aria-label', 'aria-description', 'aria-roledescription', 'alt', 'placeholder']);
// The label form, and the helpers that give a name's shown form (the avatar initial).
const labelHelpers = new Set(['labelText', 'isolateText', 'avatarInitial', 'serverInitials']);
const translators = new Set(['t', 'translate', 'translateFor']);
// String methods whose result still shows the text they are called on.
const keepsText = new Set(['trim', 'trimStart', 'trimEnd', 'slice', 'substring', 'toUpperCase', 'toLowerCase', 'toLocaleUpperCase', 'toLocaleLowerCase', 'padStart', 'padEnd', 'at', 'charAt', 'concat', 'join', 'repeat', 'normalize']);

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

function calleeName(call: ts.CallExpression): string | null {
  const callee = call.expression;
  if (ts.isIdentifier(callee)) return callee.text;
  if (ts.isPropertyAccessExpression(callee)) return callee.name.text;
  return null;
}

/** The initializer a local constant was given, or the field it was taken out of a record by; null for a parameter or anything else. */
function declarationOf(name: ts.Identifier): ts.Node | null {
  for (let scope: ts.Node | undefined = name.parent; scope; scope = scope.parent) {
    if (ts.isFunctionLike(scope) && scope.parameters.some((parameter) => declares(parameter.name, name.text))) return null;
    const statements = ts.isBlock(scope) || ts.isSourceFile(scope) ? scope.statements : null;
    if (!statements) continue;
    for (const statement of statements) {
      if (!ts.isVariableStatement(statement) || statement.pos > name.pos) continue;
      for (const declaration of statement.declarationList.declarations) {
        if (ts.isIdentifier(declaration.name) && declaration.name.text === name.text) return declaration.initializer ?? null;
        if (ts.isObjectBindingPattern(declaration.name)) {
          const element = declaration.name.elements.find((binding) => ts.isIdentifier(binding.name) && binding.name.text === name.text);
          if (element) {
            const field = element.propertyName && ts.isIdentifier(element.propertyName) ? element.propertyName.text : name.text;
            return labelFields.has(field) && declaration.initializer ? element : null;
          }
        }
      }
    }
  }
  return null;
}

function declares(binding: ts.BindingName, text: string): boolean {
  if (ts.isIdentifier(binding)) return binding.text === text;
  return binding.elements.some((element) => !ts.isOmittedExpression(element) && declares(element.name, text));
}

/** The reads of a record's label that end up in what the expression gives, unless a label helper or another function took them first. */
function labelReads(node: ts.Node, seen = new Set<ts.Node>()): ts.Node[] {
  if (seen.has(node)) return [];
  seen.add(node);
  if (ts.isParenthesizedExpression(node) || ts.isAsExpression(node) || ts.isNonNullExpression(node) || ts.isSatisfiesExpression(node)) {
    return labelReads(node.expression, seen);
  }
  if (ts.isConditionalExpression(node)) return [...labelReads(node.whenTrue, seen), ...labelReads(node.whenFalse, seen)];
  if (ts.isBinaryExpression(node)) {
    const operator = node.operatorToken.kind;
    if (operator === ts.SyntaxKind.AmpersandAmpersandToken) return labelReads(node.right, seen);
    if (operator === ts.SyntaxKind.BarBarToken || operator === ts.SyntaxKind.QuestionQuestionToken || operator === ts.SyntaxKind.PlusToken) {
      return [...labelReads(node.left, seen), ...labelReads(node.right, seen)];
    }
    return [];
  }
  if (ts.isTemplateExpression(node)) return node.templateSpans.flatMap((span) => labelReads(span.expression, seen));
  if (ts.isArrayLiteralExpression(node)) return node.elements.flatMap((element) => labelReads(element, seen));
  if (ts.isPropertyAccessExpression(node)) return labelFields.has(node.name.text) ? [node] : [];
  if (ts.isCallExpression(node) && ts.isPropertyAccessExpression(node.expression) && keepsText.has(node.expression.name.text)) {
    return [...labelReads(node.expression.expression, seen), ...node.arguments.flatMap((argument) => labelReads(argument, seen))];
  }
  if (ts.isCallExpression(node) && ts.isIdentifier(node.expression)) {
    // A helper of the same file that builds the text: what it returns.
    const helper = localFunction(node.expression);
    return helper ? returnedBy(helper).flatMap((returned) => labelReads(returned, seen)) : [];
  }
  if (ts.isArrowFunction(node) || ts.isFunctionExpression(node)) return [];
  if (ts.isIdentifier(node)) {
    const declaration = declarationOf(node);
    if (!declaration) return [];
    return ts.isBindingElement(declaration) ? [node] : labelReads(declaration, seen);
  }
  return [];
}

function localFunction(name: ts.Identifier): ts.FunctionLikeDeclaration | null {
  const declared = name.getSourceFile().statements.find(
    (statement): statement is ts.FunctionDeclaration => ts.isFunctionDeclaration(statement) && statement.name?.text === name.text,
  );
  if (declared) return declared;
  const initializer = declarationOf(name);
  return initializer && (ts.isArrowFunction(initializer) || ts.isFunctionExpression(initializer)) ? initializer : null;
}

function returnedBy(helper: ts.FunctionLikeDeclaration): ts.Node[] {
  if (!helper.body) return [];
  if (!ts.isBlock(helper.body)) return [helper.body];
  const returned: ts.Node[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isReturnStatement(node) && node.expression) returned.push(node.expression);
    if (!ts.isFunctionLike(node)) ts.forEachChild(node, visit);
  };
  ts.forEachChild(helper.body, visit);
  return returned;
}

/** What a translated text is given to build its sentence around. */
function translateParams(call: ts.CallExpression): ts.Expression[] {
  return call.arguments.slice(1).flatMap((argument) =>
    ts.isObjectLiteralExpression(argument)
      ? argument.properties.flatMap((property) =>
          ts.isPropertyAssignment(property) ? [property.initializer] : ts.isShorthandPropertyAssignment(property) ? [property.name] : [],
        )
      : [argument],
  );
}

interface LabelDraws {
  /** Lines where a label is drawn raw: "line: what". */
  raw: string[];
  /** Whether the file draws a label through the label form. */
  throughLabelForm: boolean;
}

function labelDraws(source: ts.SourceFile): LabelDraws {
  const raw: string[] = [];
  let throughLabelForm = false;
  const report = (reads: ts.Node[], where: string) => {
    for (const read of reads) {
      const line = source.getLineAndCharacterOfPosition(read.getStart(source)).line + 1;
      raw.push(`${line}: ${read.getText(source)} in ${where}`);
    }
  };
  const visit = (node: ts.Node) => {
    if (ts.isJsxExpression(node) && node.expression && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent))) {
      report(labelReads(node.expression), 'text');
    }
    if (ts.isJsxAttribute(node) && node.initializer && ts.isJsxExpression(node.initializer) && node.initializer.expression) {
      const attribute = node.name.getText(source);
      const element = node.parent.parent;
      const tag = ts.isJsxOpeningLikeElement(element) ? element.tagName.getText(source) : '';
      if (shownAttributes.has(attribute)) report(labelReads(node.initializer.expression), attribute);
      if (tag === 'Label' && attribute === 'text' && labelReads(node.initializer.expression).length > 0) throughLabelForm = true;
    }
    if (ts.isCallExpression(node)) {
      const callee = calleeName(node);
      if (callee && translators.has(callee)) for (const param of translateParams(node)) report(labelReads(param), `${callee}()`);
      if (callee && labelHelpers.has(callee) && node.arguments.some((argument) => labelReads(argument).length > 0)) throughLabelForm = true;
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return { raw, throughLabelForm };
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
  'social/RoleChip.tsx': 'social/MemberPopout.tsx',
  'social/friends/PersonCard.tsx': 'social/friends/RequestSections.tsx',
};

const components = sourceFiles(webRoot);
const draws = new Map(components.map((path) => [relative(webRoot, path), labelDraws(parse(path))]));

describe('labels drawn from records', () => {
  it('are never drawn raw: text, title, accessible name, alt, placeholder or a translated sentence', () => {
    const raw = [...draws].flatMap(([path, found]) => found.raw.map((line) => `${path}:${line}`));
    expect(raw).toEqual([]);
  });

  it('are drawn only by components the hostile table renders', () => {
    const table = new Set(importsOf(tablePath).map((path) => relative(webRoot, path)));
    const drawing = [...draws].filter(([, found]) => found.throughLabelForm).map(([path]) => path);
    const missing = drawing.filter((path) => !table.has(path) && !(path in shownWithin));
    expect(missing).toEqual([]);
  });

  it('knows where every part it lets through is rendered', () => {
    const table = new Set(importsOf(tablePath).map((path) => relative(webRoot, path)));
    const wrong = Object.entries(shownWithin).filter(
      ([part, within]) => !draws.get(part)?.throughLabelForm || !table.has(within) || !reaches(join(webRoot, within), join(webRoot, part)),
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

describe('the scan', () => {
  it.each([
    ['<b>{member.displayName}</b>', 1],
    ['<b title={server.name} />', 1],
    ['<b aria-label={`${user.username} menu`} />', 1],
    ['<img alt={channel?.name ?? ""} />', 1],
    ["<b>{t('x.y', { name: role.name })}</b>", 1],
    ['const { nickname } = member; <b>{nickname}</b>', 1],
    ['const shown = member.nickname || member.username; <b>{shown}</b>', 2],
    ['const shown = (emoji: E) => `${emoji.name} •`; <b title={shown(e)} />', 1],
    ['function shown(role: R) { return role.name; } <b>{shown(r)}</b>', 1],
    ['<b>{labelText(member.displayName)}</b>', 0],
    ['<Label text={member.displayName} />', 0],
    ['<b>{member.name.length > 3 && <i />}</b>', 0],
    ['function Row({ name }: { name: string }) { return <b>{name}</b>; }', 0],
  ])('%s: %i raw', (code, count) => {
    expect(labelDraws(parse('case.tsx', code)).raw).toHaveLength(count);
  });
});
