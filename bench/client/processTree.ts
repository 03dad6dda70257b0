// Memory of a program as the machine sees it: the proportional set size of
// the process and every process below it, summed (shared pages count once);
// and the end of that whole tree, which outlives its root for a while (an
// engine's zygote and renderers still write to the profile after the browser
// process has gone).
import { readdirSync, readFileSync } from 'node:fs';

function parentOf(pid: number): number | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name is in parentheses and may hold spaces; the parent id is the second field after it.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[1]);
  } catch {
    return null;
  }
}

export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid)) continue;
    const parent = parentOf(pid);
    if (parent === null) continue;
    children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const tree: number[] = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift()!;
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function pssBytes(pid: number): number {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const match = /^Pss:\s+(\d+) kB/m.exec(rollup);
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0; // the process ended meanwhile
  }
}

// What a process is to its program: the engine's helpers name their type on the command line.
function roleOf(pid: number): string {
  try {
    const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const type = command.find((argument) => argument.startsWith('--type='))?.slice('--type='.length);
    const utility = command.find((argument) => argument.startsWith('--utility-sub-type='))?.split('.').at(-1);
    const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    return type ? `${type}${utility ? ` (${utility})` : ''}` : name;
  } catch {
    return 'ended';
  }
}

/** Every process of the tree with its role and PSS in bytes. */
export function treeProcesses(root: number): Array<{ pid: number; role: string; bytes: number }> {
  return processTree(root).map((pid) => ({ pid, role: roleOf(pid), bytes: pssBytes(pid) }));
}

/** Summed PSS of the tree in bytes, and how many processes it has. */
export function treePss(root: number): { bytes: number; processes: number } {
  const tree = processTree(root);
  return { bytes: tree.reduce((sum, pid) => sum + pssBytes(pid), 0), processes: tree.length };
}

// The start time in clock ticks tells a process from a later one given the same id.
function startTimeOf(pid: number): string | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19] ?? null;
  } catch {
    return null;
  }
}

export interface TreeSnapshot {
  processes: Array<{ pid: number; started: string }>;
}

/** The processes of the tree as they are now, to wait for after its root is stopped. */
export function snapshotTree(root: number): TreeSnapshot {
  return {
    processes: processTree(root).flatMap((pid) => {
      const started = startTimeOf(pid);
      return started === null ? [] : [{ pid, started }];
    }),
  };
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(snapshot: TreeSnapshot) {
  // A zombie has let go of its files; only its parent's wait is left.
  return snapshot.processes.filter(({ pid, started }) => startTimeOf(pid) === started && !/^Z/.test(stateOf(pid)));
}

function stateOf(pid: number): string {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0] ?? '';
  } catch {
    return '';
  }
}

/** Waits until every process of the snapshot has ended; kills what is left after `ms`. */
export async function treeEnded(snapshot: TreeSnapshot, ms = 10_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (alive(snapshot).length > 0 && Date.now() < deadline) await sleep(50);
  const left = alive(snapshot);
  for (const { pid } of left) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  const killDeadline = Date.now() + 5_000;
  while (alive(snapshot).length > 0 && Date.now() < killDeadline) await sleep(50);
}
