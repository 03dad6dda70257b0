// Lists every export of the web client and of the local service that no
// other module imports, and fails when there is one. Every module of the two
// packages is read, with the end-to-end tests and the benchmarks, which
// import like any other module (tests count as importers, as the finder has it).
//   cd web && npx tsx core/test/reportUnusedExports.ts
import { readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { findUnusedExports } from './unusedExports';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const serviceRoot = resolve(webRoot, '../local-service');
const importerRoots = ['../tests/e2e', '../bench'].map((folder) => resolve(webRoot, folder));

function typeScriptFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : typeScriptFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

function configFiles(folder: string): { fileNames: string[]; options: ts.CompilerOptions } {
  const config = ts.getParsedCommandLineOfConfigFile(join(folder, 'tsconfig.json'), {}, {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
      throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n'));
    },
  });
  if (!config) throw new Error(`${folder}/tsconfig.json could not be read`);
  return config;
}

// One program, so an import from one package into the other is followed; the
// web client's settings read the service's modules as well as its own.
const web = configFiles(webRoot);
const service = configFiles(serviceRoot);
const program = ts.createProgram([...web.fileNames, ...service.fileNames, ...importerRoots.flatMap(typeScriptFiles)], web.options);

// Tool configurations are read by their tools, not imported.
const isChecked = (fileName: string) => [webRoot, serviceRoot].some((root) => fileName.startsWith(`${root}/`)) && !/\/[\w.]+\.config\.ts$/.test(fileName);
// The end-to-end builds read these in place of the media client (vite.config.ts):
// what they share with it is imported under that module's name.
const standIns = new Set(['voice/testing/e2eMediaClient.ts', 'voice/testing/e2eLiveMediaClient.ts'].map((path) => join(webRoot, path)));
const checker = program.getTypeChecker();
const mediaClientFile = program.getSourceFile(join(webRoot, 'voice/media/client.ts'));
const mediaClient = mediaClientFile && checker.getSymbolAtLocation(mediaClientFile);
const mediaClientNames = new Set(mediaClient ? checker.getExportsOfModule(mediaClient).map((symbol) => symbol.name) : []);
// The "e2e" build hands this module to browser tests (main.tsx), which read its exports in the page.
const pageProbe = join(webRoot, 'workspace/testing/storeProbe.ts');
const unused = findUnusedExports(program, isChecked).filter(
  ({ file, name }) => file !== pageProbe && !(standIns.has(file) && mediaClientNames.has(name)),
);
for (const { file, line, name } of unused) console.log(`${relative(resolve(webRoot, '..'), file)}:${line} ${name}`);
console.log(`${unused.length} export${unused.length === 1 ? '' : 's'} no other module imports`);
process.exitCode = unused.length === 0 ? 0 : 1;
