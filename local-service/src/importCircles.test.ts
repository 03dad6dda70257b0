import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { importCircles, importGraphOf } from './importCircles.js';

const graph = (edges: Record<string, string[]>) => new Map(Object.entries(edges));

describe('import circles', () => {
  it.each<[string, Record<string, string[]>, string[][]]>([
    ['a chain', { 'seed.ts': ['state.ts', 'fixtures.ts'], 'fixtures.ts': ['state.ts'], 'state.ts': [] }, []],
    ['two modules importing each other', { 'state.ts': ['inviteState.ts'], 'inviteState.ts': ['state.ts'] }, [['inviteState.ts', 'state.ts']]],
    [
      'a longer circle beside a clean module',
      { 'fixtures.ts': ['socialFixtures.ts'], 'socialFixtures.ts': ['socialState.ts'], 'socialState.ts': ['fixtures.ts'], 'clock.ts': [] },
      [['fixtures.ts', 'socialFixtures.ts', 'socialState.ts']],
    ],
    ['a module importing itself', { 'state.ts': ['state.ts'] }, [['state.ts']]],
  ])('%s', (_name, edges, circles) => {
    expect(importCircles(graph(edges))).toEqual(circles);
  });

  it('finds none in the service', () => {
    const modules = importGraphOf(dirname(fileURLToPath(import.meta.url)));
    expect(importCircles(modules)).toEqual([]);
    // The walk did read the records and the seeding.
    expect(modules.get('seed.ts')).toEqual(expect.arrayContaining(['records/state.ts', 'fixtures.ts', 'records/socialState.ts', 'records/inviteState.ts', 'records/serverAdminState.ts']));
    // Parsing every module takes a second alone, several beside the other suites.
  }, 20_000);
});
