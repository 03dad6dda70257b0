// @vitest-environment node
// The folders show the architecture only while imports run one way: the core
// at the bottom, the subsystems above it, the workspace that composes them on
// top. One import the wrong way (a core module reaching for a screen, two
// subsystems using each other's parts) makes any change able to reach
// anything, so the whole tree's static imports are checked here.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { folderOrderFaults, staticImportsOf, topFolderOf, type FolderLayers, type SourceImport } from './test/folderImports';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** From the bottom up; the folders of one layer do not import each other. */
const folderOrder: FolderLayers = [['core'], ['chat', 'voice'], ['social'], ['members'], ['admin'], ['workspace']];

describe('the folder order', () => {
  it.each<[string, SourceImport[], string[]]>([
    ['a downward import', [{ from: 'chat/a.ts', to: 'core/b.ts' }], []],
    ['an import inside one folder', [{ from: 'core/a.ts', to: 'core/shell/b.ts' }], []],
    [
      'an upward import',
      [{ from: 'core/shell/a.ts', to: 'workspace/b.ts' }],
      ['core/shell/a.ts imports workspace/b.ts: core sits below workspace'],
    ],
    ['an import beside', [{ from: 'chat/a.ts', to: 'voice/b.ts' }], ['chat/a.ts imports voice/b.ts: chat sits beside voice']],
    [
      'a folder the order does not place',
      [{ from: 'extras/a.ts', to: 'core/b.ts' }],
      ['extras/a.ts imports core/b.ts: the folder order has no place for extras'],
    ],
    [
      'a circle',
      [
        { from: 'chat/row.tsx', to: 'members/menu.tsx' },
        { from: 'members/menu.tsx', to: 'social/card.ts' },
        { from: 'social/card.ts', to: 'chat/list.tsx' },
        { from: 'social/card.ts', to: 'core/x.ts' },
      ],
      [
        'chat/row.tsx imports members/menu.tsx: chat sits below members',
        'members/menu.tsx imports social/card.ts: members sits below social',
        'circle chat -> members -> social -> chat: chat/row.tsx imports members/menu.tsx; members/menu.tsx imports social/card.ts; social/card.ts imports chat/list.tsx',
      ],
    ],
  ])('%s', (_name, imports, faults) => {
    expect(folderOrderFaults(imports, [['core'], ['chat', 'voice'], ['members'], ['social'], ['workspace']])).toEqual(faults);
  });

  it('holds for every static import of the client', () => {
    const imports = staticImportsOf(webRoot);
    expect(folderOrderFaults(imports, folderOrder)).toEqual([]);
    // The walk did read every folder of the order.
    const folders = new Set(imports.map(({ from }) => topFolderOf(from)));
    expect([...folders].sort()).toEqual(folderOrder.flat().sort());
  });
});
