// The whole client beside a browser: start-up, memory, bundle and live
// traffic of the real shell and of Debian's Chromium (--app) showing the same
// build, against one local service. Prints figures; passes or fails nothing.
//
//   QUORVEL_BENCH_RUNS          start-up runs per program (default 7, at least 5 for the table)
//   QUORVEL_BENCH_SOAK_MINUTES  minutes of one live message a second (default 10)
//   QUORVEL_BENCH_ONLY          a comma list of startup,memory,traffic,bundle (default all)
//   QUORVEL_BENCH_OUT           where the figures go as JSON (default: printed only)
//   BUILD_DIR                   the shell's build folder (default build)
import { readFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';

import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';

import { repoRoot } from '../../tests/e2e/support/shell';
import { bundleTable } from './bundle';
import { firstLine, Figures, mib, ms, percent, ratio, spread, spreadText } from './figures';
import { treeMemory, treeProcesses, type TreeMemory } from './processTree';
import { makeBenchProfile, navigationTimes, paintedAt, signIn, startProgram, type Program, type ProgramKind, type ProgramSetup } from './programs';
import { serveBuild } from './site';
import { trafficBurst } from './traffic';
import { liveMessage as hubMessage, postAsBob } from './liveMessage';

const runs = Math.max(1, Number(process.env.QUORVEL_BENCH_RUNS ?? 7));
const soakMinutes = Number(process.env.QUORVEL_BENCH_SOAK_MINUTES ?? 10);
const only = new Set((process.env.QUORVEL_BENCH_ONLY ?? 'startup,memory,traffic,bundle').split(',').map((part) => part.trim()));
const buildDir = resolve(repoRoot, process.env.BUILD_DIR ?? 'build');
// The local service must listen where the build's client looks for it.
const servicePort = (() => {
  const cache = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8');
  const origin = /^QUORVEL_API_ORIGIN:STRING=(.*)$/m.exec(cache)?.[1]?.trim();
  return origin ? Number(new URL(origin).port || 80) : 5080;
})();
process.env.QUORVEL_BINARY ??= join(buildDir, 'src/quorvel');
const channelId = socialFixtureIds.channels.random;
const historySize = 1_000;
const { alice, bob } = fixtureIds.users;
const kinds: ProgramKind[] = ['shell', 'browser'];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const liveMessage = (text: string) => hubMessage(channelId, text);

async function signInAndWait(program: Program) {
  await signIn(program.page, fixtureCredentials.alice.identifier, fixtureCredentials.alice.password);
  await paintedAt(program.page, 'workspace');
}

/** Opens the seeded channel and waits for its newest rows. */
async function openChannel(program: Program) {
  await program.page.waitFor(
    `(() => { const b = [...document.querySelectorAll('.channel-item')].find((b) => b.querySelector('.channel-item-name')?.textContent.trim() === 'random'); b?.click(); return !!b; })()`,
    { timeoutMs: 15_000, description: 'the #random button' },
  );
  await program.page.waitFor(`document.querySelectorAll('[data-channel-id="${channelId}"] .message-row').length >= 20`, {
    timeoutMs: 30_000,
    description: 'the rows of #random',
  });
}

async function hubJoined(service: RunningService, count: number) {
  const deadline = Date.now() + 15_000;
  const joined = () =>
    service.hub.connectionList({ userId: alice }).filter((connection) => connection.open && connection.groups.includes(`server:${fixtureIds.servers.lounge}`)).length;
  while (joined() < count && Date.now() < deadline) await sleep(50);
}

async function startupFigures(setup: ProgramSetup, figures: Figures, firstLoads: { resources: string[] }) {
  const empty = () => ({ signin: [], workspace: [], navigation: [], loaded: [], chunk: [], servers: [], history: [] });
  const samples: Record<ProgramKind, Record<SampleKey, number[]>> = { shell: empty(), browser: empty() };
  // One discarded pair warms the file cache; then the programs alternate, each going first every other time.
  // A run that fails (a program that never opens its DevTools socket, an engine that cannot fork) is
  // reported and the next one goes on.
  for (let run = -1; run < runs; run += 1) {
    const order = run % 2 === 0 ? kinds : [...kinds].reverse();
    for (const kind of order) {
      const profile = makeBenchProfile();
      let first: Program | undefined;
      let second: Program | undefined;
      try {
        first = await startProgram(kind, profile, setup);
        const signinAt = await paintedAt(first.page, 'signin');
        const navigation = await navigationTimes(first.page);
        if (kind === 'browser' && firstLoads.resources.length === 0) {
          firstLoads.resources = await first.page.evaluate<string[]>(`performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)`);
        }
        await signInAndWait(first);
        await sleep(1_000); // the session is written before the program ends
        const firstSpawned = first.spawnedAt;
        await first.stop();
        first = undefined;
        second = await startProgram(kind, profile, setup);
        const workspaceAt = await paintedAt(second.page, 'workspace');
        const storedStart = await storedSessionSteps(second.page);
        const [firstSpawnedAt, secondSpawnedAt] = [firstSpawned, second.spawnedAt];
        await second.stop();
        second = undefined;
        if (run < 0) continue;
        samples[kind].signin.push(signinAt - firstSpawnedAt);
        samples[kind].navigation.push(navigation.navigationStart - firstSpawnedAt);
        samples[kind].loaded.push(navigation.contentLoaded - firstSpawnedAt);
        samples[kind].workspace.push(workspaceAt - secondSpawnedAt);
        for (const key of ['chunk', 'servers', 'history'] as const) if (storedStart[key]) samples[kind][key].push(storedStart[key] - secondSpawnedAt);
        console.error(`  run ${run + 1} ${kind}: sign-in ${ms(signinAt - firstSpawnedAt)}, workspace ${ms(workspaceAt - secondSpawnedAt)}`);
      } catch (error) {
        figures.add(`run ${run + 1} ${kind}: failed`, firstLine(error));
      } finally {
        await first?.stop().catch(() => undefined);
        await second?.stop().catch(() => undefined);
        profile.remove();
      }
    }
  }
  const rows: Array<[string, SampleKey, string | undefined]> = [
    ['process start → navigation start', 'navigation', undefined],
    ['process start → DOMContentLoaded', 'loaded', undefined],
    ['process start → sign-in screen painted', 'signin', '≤ 0.8× browser'],
    ['stored session: process start → workspace chunk loaded', 'chunk', undefined],
    ['stored session: process start → server list answered', 'servers', undefined],
    ["stored session: process start → first channel's history answered", 'history', undefined],
    ['process start → workspace painted (stored session)', 'workspace', '≤ 0.7× browser'],
  ];
  for (const [name, key, goal] of rows) {
    figures.add(`${name}: shell`, spreadText(samples.shell[key]));
    figures.add(`${name}: browser`, spreadText(samples.browser[key]));
    // The ratio of medians; each pair ran back to back, so both saw the same machine load.
    if (samples.shell[key].length && samples.browser[key].length) {
      figures.add(`${name}: shell / browser`, ratio(spread(samples.shell[key]).median / spread(samples.browser[key]).median), goal);
    }
  }
}

type SampleKey = 'signin' | 'workspace' | 'navigation' | 'loaded' | 'chunk' | 'servers' | 'history';

/**
 * Where a stored session's start spends its time (ms since the epoch, 0 for a
 * step not seen): the workspace's chunk loaded and run (the page's own mark:
 * resource timing leaves the shell's scheme out), then from resource timing
 * the server list answered and the first channel's history answered.
 */
async function storedSessionSteps(page: Program['page']): Promise<{ chunk: number; servers: number; history: number }> {
  const history = `(path) => path.includes('/channels/') && path.endsWith('/messages')`;
  // The history may still be on its way when the heading is painted.
  await page
    .waitFor(`performance.getEntriesByType('resource').some((e) => (${history})(new URL(e.name).pathname))`, { timeoutMs: 10_000, description: 'the history request' })
    .catch(() => undefined);
  return page.evaluate(`(() => {
    const entries = performance.getEntriesByType('resource');
    const end = (test) => { const entry = entries.find((e) => test(new URL(e.name).pathname)); return entry ? performance.timeOrigin + entry.responseEnd : 0; };
    return {
      chunk: (() => { const mark = performance.getEntriesByName('quorvel:signed-in-loaded')[0]; return mark ? performance.timeOrigin + mark.startTime : 0; })(),
      servers: end((path) => path.endsWith('/servers')),
      history: end(${history}),
    };
  })()`);
}

async function memoryAndTrafficFigures(setup: ProgramSetup, service: RunningService, memory: Figures | null, traffic: Figures | null) {
  const profiles = kinds.map(() => makeBenchProfile());
  const programs: Program[] = [];
  const both = [memory, traffic].filter((figures): figures is Figures => !!figures);
  try {
    let idle: TreeMemory[] = [];
    let opened: TreeMemory[] = [];
    // Both parts need the two programs signed in with the channel open; when that fails, both say so.
    const ready = await both[0]!.part('programs signed in', async () => {
      for (const [index, kind] of kinds.entries()) programs.push(await startProgram(kind, profiles[index]!, setup));
      for (const program of programs) await paintedAt(program.page, 'signin');
      await sleep(5_000);
      idle = programs.map((program) => treeMemory(program.pid));
      for (const program of programs) await signInAndWait(program);
      await hubJoined(service, programs.length);
      for (const program of programs) await openChannel(program);
      await sleep(5_000);
      opened = programs.map((program) => treeMemory(program.pid));
    });
    if (!ready) {
      for (const figures of both.slice(1)) figures.add('programs signed in: failed', 'see above');
      return;
    }

    if (memory) {
      await memory.part('memory', async () => {
        const row = (name: string, values: TreeMemory[]) => memoryRows(memory, name, values);
        row('idle on the sign-in screen', idle);
        row(`after opening a channel of ${historySize.toLocaleString('en')} messages`, opened);
        const perProcess = (minute: number) => {
          for (const program of programs) memory.add(`${program.kind} at ${minute} min`, processBreakdown(program.pid));
        };
        perProcess(0);
        // Both programs get the same live messages at once; memory does not mind sharing the processor.
        const seconds = Math.round(soakMinutes * 60);
        for (let second = 0; second < seconds; second += 1) {
          // Kept by the service like any message, so the pages' read marks are answered.
          const posted = postAsBob(service.origin, channelId, `Live message ${second} of the soak.`);
          await Promise.all([posted, sleep(1_000)]);
          if ((second + 1) % 60 === 0 && second + 1 < seconds) perProcess((second + 1) / 60);
        }
        await sleep(5_000);
        perProcess(soakMinutes);
        const soaked = programs.map((program) => treeMemory(program.pid));
        row(`after ${soakMinutes} min of one live message a second`, soaked);
        for (const [index, kind] of kinds.entries()) {
          for (const measure of ['pss', 'uss'] as const) {
            growthRow(memory, `${measure.toUpperCase()} growth over the ${soakMinutes} min (${kind})`, opened[index]![measure], soaked[index]![measure]);
          }
        }
      });
    }

    if (traffic) {
      await traffic.part('traffic', async () => {
        for (const program of programs) {
          for (const count of [100, 1_000]) {
            await traffic.part(`${program.kind}: burst of ${count}`, async () => {
              // Faster than any client posts, so straight from the hub; the service never keeps them.
              const burst = await trafficBurst(program.page, count, (text) => service.hub.emit('NewMessage', liveMessage(text), { userId: alice }));
              traffic.add(`${program.kind}: main thread per NewMessage, burst of ${count}`, `${burst.perEventMs.toFixed(2)} ms`);
              traffic.add(`${program.kind}: frames dropped during the burst of ${count}`, `${burst.framesDropped} of ${burst.frames + burst.framesDropped} (${ms(burst.wallMs)} wall)`);
            });
          }
        }
      });
    }
  } finally {
    for (const program of programs) await program.stop();
    for (const profile of profiles) profile.remove();
  }
}

/** Each process of the tree by its role, largest first: where a growth sits. */
function processBreakdown(root: number): string {
  const processes = treeProcesses(root).sort((a, b) => b.pss - a.pss);
  const total = (measure: 'pss' | 'uss') => processes.reduce((sum, entry) => sum + entry[measure], 0);
  const parts = processes.map((entry) => `${entry.role} ${mib(entry.pss)}/${mib(entry.uss)}`);
  return `PSS ${mib(total('pss'))}, USS ${mib(total('uss'))} (PSS/USS): ${parts.join(', ')}`;
}

// The shell's figure, the browser's and their ratio, in PSS and in USS. PSS
// alone flatters a program whose engine other processes of the machine also
// map (they take a share of its pages), so each figure says how many there were.
function memoryRows(memory: Figures, name: string, values: TreeMemory[]) {
  const [shell, browser] = values as [TreeMemory, TreeMemory];
  const others = (tree: TreeMemory) => `${tree.others} other ${tree.others === 1 ? 'process' : 'processes'} mapping ${basename(tree.engine)}`;
  for (const [kind, tree] of [['shell', shell], ['browser', browser]] as const) {
    memory.add(`${name}: ${kind}`, `PSS ${mib(tree.pss)}, USS ${mib(tree.uss)} (${tree.processes} processes; ${others(tree)})`);
  }
  memory.add(`${name}: shell / browser, PSS`, ratio(shell.pss / browser.pss), '≤ 0.7× browser');
  memory.add(`${name}: shell / browser, USS`, ratio(shell.uss / browser.uss), '≤ 0.7× browser');
}

function growthRow(memory: Figures, name: string, before: number, after: number) {
  memory.add(name, percent(((after - before) / before) * 100), '≤ 10 %');
}

/** Reads the policy the shell's pages carry (its meta copy), so the browser gets the same one. */
async function shellPolicy(display: string): Promise<string> {
  const profile = makeBenchProfile();
  try {
    const shell = await startProgram('shell', profile, { display, browserOrigin: '' });
    try {
      return await shell.page.waitFor<string>(`document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content`, {
        timeoutMs: 30_000,
        description: "the page's policy",
      });
    } finally {
      await shell.stop();
    }
  } finally {
    profile.remove();
  }
}

async function main() {
  const display = process.env.DISPLAY;
  if (!display) throw new Error('the benchmark needs a display (DISPLAY); bench/run.sh starts one');
  const service = await startLocalService({ port: servicePort });
  service.control.seedHistory(channelId, historySize, [alice, bob]);
  const setupFigures = new Figures('Start-up');
  // Without the shell's policy the browser runs under the site's default one, and says so.
  let policy = '';
  await setupFigures.part("the shell's page policy", async () => {
    policy = await shellPolicy(display);
  });
  const site = await serveBuild(join(buildDir, 'web-dist'), policy);
  const setup: ProgramSetup = { display, browserOrigin: site.origin };
  const all: Figures[] = [setupFigures];
  try {
    const firstLoads = { resources: [] as string[] };
    if (only.has('startup')) {
      const figures = new Figures('Start-up');
      all.push(figures);
      console.error('== start-up, alternating');
      await figures.part('startup', () => startupFigures(setup, figures, firstLoads));
    }
    if (only.has('memory') || only.has('traffic')) {
      const memory = only.has('memory') ? new Figures('Memory') : null;
      const traffic = only.has('traffic') ? new Figures('Live traffic') : null;
      for (const figures of [memory, traffic]) if (figures) all.push(figures);
      console.error('== memory and live traffic');
      await memoryAndTrafficFigures(setup, service, memory, traffic);
    }
    if (only.has('bundle')) {
      const figures = new Figures('Bundle');
      all.push(figures);
      console.error('== bundle');
      await figures.part('bundle', async () => {
        if (firstLoads.resources.length === 0) firstLoads.resources = await firstBrowserLoads(setup);
        bundleTable(join(buildDir, 'web-dist'), firstLoads.resources, figures);
      });
    }
  } finally {
    await site.close();
    await service.stop();
  }
  // Written row by row as measured where QUORVEL_BENCH_OUT says; printed otherwise.
  if (!process.env.QUORVEL_BENCH_OUT) {
    for (const row of all.flatMap((figures) => figures.rows)) console.log(`${row.section.padEnd(13)} ${row.name.padEnd(72)} ${row.value.padEnd(44)} ${row.goal ?? ''}`);
  }
}

/** What the browser has fetched by the time the sign-in screen is painted. */
async function firstBrowserLoads(setup: ProgramSetup): Promise<string[]> {
  const profile = makeBenchProfile();
  try {
    const browser = await startProgram('browser', profile, setup);
    try {
      await paintedAt(browser.page, 'signin');
      return await browser.page.evaluate<string[]>(`performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)`);
    } finally {
      await browser.stop();
    }
  } finally {
    profile.remove();
  }
}

await main();
