// Exports no other module imports, found with the compiler's own resolution:
// an import is followed through every re-export to the declaration it names,
// so a name a barrel passes on counts as used in the barrel and at its source.
// What a module uses of itself does not count; test files import like any
// other module but are not checked themselves.
import ts from 'typescript';

/** An export nothing imports. */
interface UnusedExport {
  file: string;
  line: number;
  name: string;
}

const testFile = /\.test\.tsx?$/;

function declaredNames(statement: ts.Statement): string[] {
  if (ts.isExportDeclaration(statement)) {
    const clause = statement.exportClause;
    if (!clause) return [];
    return ts.isNamedExports(clause) ? clause.elements.map((element) => element.name.text) : [clause.name.text];
  }
  if (ts.isExportAssignment(statement)) return ['default'];
  const flags = ts.canHaveModifiers(statement) ? ts.getCombinedModifierFlags(statement as ts.Declaration) : ts.ModifierFlags.None;
  if (!(flags & ts.ModifierFlags.Export)) return [];
  if (flags & ts.ModifierFlags.Default) return ['default'];
  if (ts.isVariableStatement(statement)) {
    return statement.declarationList.declarations.flatMap((declaration) => (ts.isIdentifier(declaration.name) ? [declaration.name.text] : []));
  }
  const name = (statement as ts.DeclarationStatement).name;
  return name && ts.isIdentifier(name) ? [name.text] : [];
}

/** The named exports a file declares itself (`export *` passes names on without naming them). */
function ownExports(file: ts.SourceFile): { name: string; line: number }[] {
  return file.statements.flatMap((statement) =>
    declaredNames(statement).map((name) => ({ name, line: file.getLineAndCharacterOfPosition(statement.getStart(file)).line + 1 })),
  );
}

function exportedNameOf(declaration: ts.Declaration): string | null {
  if (ts.isExportSpecifier(declaration)) return declaration.name.text;
  if (ts.isExportAssignment(declaration)) return 'default';
  const flags = ts.getCombinedModifierFlags(declaration);
  if (!(flags & ts.ModifierFlags.Export)) return null;
  if (flags & ts.ModifierFlags.Default) return 'default';
  const name = ts.getNameOfDeclaration(declaration);
  return name && ts.isIdentifier(name) ? name.text : null;
}

/** Every export of the program's files under `root` that no other file imports. */
export function findUnusedExports(program: ts.Program, isChecked: (fileName: string) => boolean): UnusedExport[] {
  const checker = program.getTypeChecker();
  const used = new Set<string>();
  const key = (fileName: string, name: string) => `${fileName}\0${name}`;

  // Marks the symbol and each re-export it passed through on its way.
  const markSymbol = (symbol: ts.Symbol, importer: string) => {
    const seen = new Set<ts.Symbol>();
    let current: ts.Symbol | undefined = symbol;
    while (current && !seen.has(current)) {
      seen.add(current);
      for (const declaration of current.declarations ?? []) {
        const fileName = declaration.getSourceFile().fileName;
        const name = exportedNameOf(declaration);
        if (name && fileName !== importer) used.add(key(fileName, name));
      }
      current = current.flags & ts.SymbolFlags.Alias ? checker.getImmediateAliasedSymbol(current) : undefined;
    }
  };
  const moduleExports = (specifier: ts.Expression): ts.Symbol[] => {
    const module = checker.getSymbolAtLocation(specifier);
    return module ? checker.getExportsOfModule(module) : [];
  };
  const markNamed = (specifier: ts.Expression, names: readonly string[] | 'all', importer: string) => {
    for (const symbol of moduleExports(specifier)) {
      if (names === 'all' || names.includes(symbol.name)) markSymbol(symbol, importer);
    }
  };

  // The names taken from `await import(...)`: destructured or read at once; otherwise all of them.
  const dynamicNames = (call: ts.CallExpression): readonly string[] | 'all' => {
    const awaited = ts.isAwaitExpression(call.parent) ? call.parent : null;
    const holder = awaited && ts.isParenthesizedExpression(awaited.parent) ? awaited.parent : awaited;
    if (holder && ts.isVariableDeclaration(holder.parent) && ts.isObjectBindingPattern(holder.parent.name)) {
      const names = holder.parent.name.elements.map((element) => (element.propertyName ?? element.name).getText());
      return names.every((name) => /^[\w$]+$/.test(name)) ? names : 'all';
    }
    if (holder && ts.isPropertyAccessExpression(holder.parent)) return [holder.parent.name.text];
    return 'all';
  };

  for (const file of program.getSourceFiles()) {
    if (file.isDeclarationFile || file.fileName.includes('/node_modules/')) continue;
    const visit = (node: ts.Node): void => {
      if (ts.isImportDeclaration(node) && node.importClause) {
        const { importClause } = node;
        if (importClause.name) markNamed(node.moduleSpecifier, ['default'], file.fileName);
        const bindings = importClause.namedBindings;
        if (bindings && ts.isNamespaceImport(bindings)) markNamed(node.moduleSpecifier, 'all', file.fileName);
        if (bindings && ts.isNamedImports(bindings)) {
          for (const element of bindings.elements) {
            const local = checker.getSymbolAtLocation(element.name);
            if (local) markSymbol(local, file.fileName);
          }
        }
      } else if (ts.isExportDeclaration(node) && node.moduleSpecifier && node.exportClause && ts.isNamespaceExport(node.exportClause)) {
        markNamed(node.moduleSpecifier, 'all', file.fileName);
      } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword && node.arguments[0]) {
        markNamed(node.arguments[0], dynamicNames(node), file.fileName);
      } else if (ts.isImportTypeNode(node) && node.qualifier && ts.isLiteralTypeNode(node.argument)) {
        const first = ts.isIdentifier(node.qualifier) ? node.qualifier : node.qualifier.left;
        const name = ts.isIdentifier(first) ? first.text : null;
        if (name) markNamed(node.argument.literal, [name], file.fileName);
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }

  return program
    .getSourceFiles()
    .filter((file) => !file.isDeclarationFile && isChecked(file.fileName) && !testFile.test(file.fileName))
    .flatMap((file) =>
      ownExports(file)
        .filter(({ name }) => !used.has(key(file.fileName, name)))
        .map(({ name, line }) => ({ file: file.fileName, line, name })),
    );
}
