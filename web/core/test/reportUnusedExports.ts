// Lists every export of the web client that no other module imports (the
// end-to-end tests count as importers too) and fails when there is one.
//   cd web && npx tsx core/test/reportUnusedExports.ts
import { readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { findUnusedExports } from './unusedExports';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const e2eRoot = resolve(webRoot, '../tests/e2e');

function typeScriptFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : typeScriptFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const config = ts.getParsedCommandLineOfConfigFile(join(webRoot, 'tsconfig.json'), {}, {
  ...ts.sys,
  onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
    throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n'));
  },
});
if (!config) throw new Error('web/tsconfig.json could not be read');
const program = ts.createProgram([...config.fileNames, ...typeScriptFiles(e2eRoot)], config.options);

// Tool configurations are read by their tools, not imported.
const isChecked = (fileName: string) => fileName.startsWith(`${webRoot}/`) && !/\/[\w.]+\.config\.ts$/.test(fileName);
// The end-to-end builds read these in place of the media client (vite.config.ts):
// what they share with it is imported under that module's name.
const standIns = new Set(['voice/testing/e2eMediaClient.ts', 'voice/testing/e2eLiveMediaClient.ts'].map((path) => join(webRoot, path)));
const checker = program.getTypeChecker();
const mediaClientFile = program.getSourceFile(join(webRoot, 'voice/media/client.ts'));
const mediaClient = mediaClientFile && checker.getSymbolAtLocation(mediaClientFile);
const mediaClientNames = new Set(mediaClient ? checker.getExportsOfModule(mediaClient).map((symbol) => symbol.name) : []);
const unused = findUnusedExports(program, isChecked).filter(({ file, name }) => !(standIns.has(file) && mediaClientNames.has(name)));
for (const { file, line, name } of unused) console.log(`${relative(webRoot, file)}:${line} ${name}`);
console.log(`${unused.length} export${unused.length === 1 ? '' : 's'} no other module imports`);
process.exitCode = unused.length === 0 ? 0 : 1;
