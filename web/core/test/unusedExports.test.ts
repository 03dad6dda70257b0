// @vitest-environment node
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { findUnusedExports } from './unusedExports';

function programOf(files: Record<string, string>): ts.Program {
  const options: ts.CompilerOptions = { module: ts.ModuleKind.ESNext, moduleResolution: ts.ModuleResolutionKind.Bundler, target: ts.ScriptTarget.ES2022, noLib: true };
  const host = ts.createCompilerHost(options);
  host.fileExists = (name) => name in files;
  host.readFile = (name) => files[name];
  host.directoryExists = (folder) => Object.keys(files).some((name) => name.startsWith(`${folder}/`));
  host.getSourceFile = (name, target) => (name in files ? ts.createSourceFile(name, files[name]!, target) : undefined);
  return ts.createProgram(Object.keys(files), options, host);
}

describe('findUnusedExports', () => {
  it('follows imports through re-exports and counts no module as its own importer', () => {
    const program = programOf({
      '/r/a.ts': 'export const used = 1;\nexport const unused = 2;\nexport function ownOnly() {}\nownOnly();\nexport type Count = number;\n',
      '/r/b.ts': 'export const passedOn = 1;\nexport const direct = 2;\n',
      '/r/c.ts': 'export const starred = 1;\nexport const starredUnused = 2;\n',
      '/r/barrel.ts': "export { used } from './a';\nexport { passedOn } from './b';\nexport * from './c';\n",
      '/r/d.ts': 'export const wholeModule = 1;\n',
      '/r/e.ts': 'export const taken = 1;\nexport const left = 2;\n',
      '/r/f.ts': 'export const onlyTested = 1;\n',
      '/r/main.ts': [
        "import { used, starred } from './barrel';",
        "import { direct } from './b';",
        "void import('./d').then((module) => module);",
        "const { taken } = await import('./e');",
        'export {};',
      ].join('\n'),
      '/r/f.test.ts': "import { onlyTested } from './f';\nexport const ofTheTest = onlyTested;\n",
    });
    const found = findUnusedExports(program, () => true).map(({ file, line, name }) => `${file}:${line} ${name}`);
    expect(found.sort()).toEqual(
      [
        '/r/a.ts:2 unused',
        '/r/a.ts:3 ownOnly',
        '/r/a.ts:5 Count',
        '/r/b.ts:1 passedOn',
        '/r/barrel.ts:2 passedOn',
        '/r/c.ts:2 starredUnused',
        '/r/e.ts:2 left',
      ].sort(),
    );
  });
});
