// Global set-up of the end-to-end run: one folder where each mode's web build
// is kept for the files of this run (see buildClient), removed at the end. A
// folder the caller names in QUORVEL_E2E_BUILD_CACHE (the test command's, for
// every lane of its run) is used as it is and left to the caller.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export default function setup(): () => void {
  if (process.env.QUORVEL_E2E_BUILD_CACHE) return () => undefined;
  const folder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-builds-'));
  process.env.QUORVEL_E2E_BUILD_CACHE = folder;
  return () => rmSync(folder, { recursive: true, force: true });
}
