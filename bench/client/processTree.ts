// Memory of a program as the machine sees it, over the process and every
// process below it: the proportional set size (shared pages split between
// everything that maps them, so it falls when another process of the same
// binary runs beside it) and the unique set size (the pages only this process
// holds, which no other process changes), with how many other processes
// mapped the same engine at that moment; and the end of that whole tree,
// which outlives its root for a while (an engine's zygote and renderers still
// write to the profile after the browser process has gone).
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

export interface ProcessMemory {
  /** Proportional set size in bytes. */
  pss: number;
  /** Unique set size in bytes: private clean and private dirty pages. */
  uss: number;
}

function memoryOf(pid: number): ProcessMemory {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kB = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0) * 1024;
    return { pss: kB('Pss'), uss: kB('Private_Clean') + kB('Private_Dirty') };
  } catch {
    return { pss: 0, uss: 0 }; // the process ended meanwhile
  }
}

/** Each file the process maps, with the bytes of address space it maps of it. */
function mappedFiles(pid: number): Map<string, number> {
  const files = new Map<string, number>();
  let maps: string;
  try {
    maps = readFileSync(`/proc/${pid}/maps`, 'utf8');
  } catch {
    return files; // ended, or a kernel thread
  }
  for (const line of maps.split('\n')) {
    const match = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \d+\s+(\/\S.*)$/.exec(line);
    if (match) files.set(match[3]!, (files.get(match[3]!) ?? 0) + parseInt(match[2]!, 16) - parseInt(match[1]!, 16));
  }
  return files;
}

/**
 * The engine of the program: the largest file its root process maps (Qt's
 * web engine library for the shell, Chromium's binary for the browser). Its
 * pages are most of what another process of the same engine shares.
 */
function engineFileOf(root: number): string | null {
  let largest: [string, number] | null = null;
  for (const entry of mappedFiles(root)) if (!largest || entry[1] > largest[1]) largest = entry;
  return largest?.[0] ?? null;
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

/** Every process of the tree with its role, PSS and USS in bytes. */
export function treeProcesses(root: number): Array<{ pid: number; role: string } & ProcessMemory> {
  return processTree(root).map((pid) => ({ pid, role: roleOf(pid), ...memoryOf(pid) }));
}

export interface TreeMemory extends ProcessMemory {
  processes: number;
  /** The file most of the shared pages come from (see engineFileOf). */
  engine: string;
  /** Processes outside the tree that map the same engine: each one lowers the tree's PSS. */
  others: number;
}

/** Summed PSS and USS of the tree, how many processes it has, and how many others share its engine. */
export function treeMemory(root: number): TreeMemory {
  const tree = processTree(root);
  const members = new Set(tree);
  const engine = engineFileOf(root);
  let others = 0;
  if (engine) {
    for (const entry of readdirSync('/proc')) {
      const pid = Number(entry);
      if (Number.isInteger(pid) && !members.has(pid) && mappedFiles(pid).has(engine)) others += 1;
    }
  }
  const memory = tree.map(memoryOf);
  return {
    pss: memory.reduce((sum, { pss }) => sum + pss, 0),
    uss: memory.reduce((sum, { uss }) => sum + uss, 0),
    processes: tree.length,
    engine: engine ?? 'unknown',
    others,
  };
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
