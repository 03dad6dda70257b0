// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyUpdateProgress,
  checkingGateState,
  formatByteSize,
  openGateState,
  startUpdateGateAttempt,
  updateGateReducer,
  type StartupUpdateInfo,
  type StartupUpdateProgress,
  type StartupUpdateState,
  type UpdateGateAction,
} from './updateGate';

function progress(kind: string, fields: Partial<StartupUpdateProgress> = {}): StartupUpdateProgress {
  return { kind, version: null, contentLength: null, chunkLength: null, downloadedBytes: null, ...fields };
}

const downloading: StartupUpdateState = {
  phase: 'downloading',
  version: '0.2.0',
  detail: 'x',
  progress: 0,
  downloadedBytes: 0,
  totalBytes: null,
};

describe('formatByteSize', () => {
  it.each([
    [0, '0 B'],
    [-1, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1_048_576, '1.0 MB'],
    [1024 ** 4, '1024.0 GB'],
  ])('%s bytes read "%s"', (bytes, text) => {
    expect(formatByteSize(bytes)).toBe(text);
  });
});

describe('progress mapping', () => {
  it('starts a download with the announced size', () => {
    expect(applyUpdateProgress(checkingGateState(), progress('started', { version: '0.2.0', contentLength: 2048 }))).toEqual({
      phase: 'downloading',
      version: '0.2.0',
      detail: 'Downloading the update...',
      progress: 0,
      downloadedBytes: 0,
      totalBytes: 2048,
    });
  });

  it.each([
    ['a known total', { downloadedBytes: 512, contentLength: 2048 }, 0.25, '512 B / 2.0 KB downloaded'],
    ['more than the total', { downloadedBytes: 4096, contentLength: 2048 }, 1, '4.0 KB / 2.0 KB downloaded'],
    ['no total', { downloadedBytes: 1536 }, null, '1.5 KB downloaded'],
    ['a zero total', { downloadedBytes: 10, contentLength: 0 }, null, '10 B downloaded'],
  ])('maps progress with %s', (_name, fields, share, detail) => {
    const next = applyUpdateProgress(downloading, progress('progress', fields));
    expect(next.progress).toBe(share);
    expect(next.detail).toBe(detail);
    expect(next.phase).toBe('downloading');
  });

  it('keeps the known total and count when an event leaves them out', () => {
    const state = { ...downloading, totalBytes: 1000, downloadedBytes: 250 };
    const next = applyUpdateProgress(state, progress('progress'));
    expect(next).toMatchObject({ progress: 0.25, totalBytes: 1000, downloadedBytes: 250, version: '0.2.0' });
  });

  it('shows the finishing text at 100 %', () => {
    expect(applyUpdateProgress(downloading, progress('finished'))).toMatchObject({
      phase: 'downloading',
      progress: 1,
      version: '0.2.0',
      detail: 'Finishing installation. The app will restart shortly.',
    });
  });

  it('turns an error event during a download into the error phase, and ignores it otherwise', () => {
    expect(applyUpdateProgress(downloading, progress('error'))).toMatchObject({
      phase: 'error',
      detail: 'There was a problem downloading the update. Please try again.',
    });
    expect(applyUpdateProgress(openGateState, progress('error'))).toBe(openGateState);
    expect(applyUpdateProgress(downloading, progress('unknown'))).toBe(downloading);
  });
});

describe('updateGateReducer', () => {
  it('uses the trimmed notes as detail, or the found text when they are blank', () => {
    const found = (notes: string | null) =>
      updateGateReducer(checkingGateState(), { type: 'updateFound', info: { version: '0.2.0', notes } });
    expect(found('  Fixes  ')).toMatchObject({ phase: 'downloading', version: '0.2.0', detail: 'Fixes', progress: 0 });
    expect(found('   ').detail).toBe('A new release was found. Download is starting...');
    expect(found(null).detail).toBe('A new release was found. Download is starting...');
  });

  it('opens without a new state object when already open', () => {
    expect(updateGateReducer(openGateState, { type: 'open' })).toBe(openGateState);
    expect(updateGateReducer(checkingGateState(), { type: 'open' })).toEqual(openGateState);
  });
});

describe('one attempt of the gate', () => {
  interface Harness {
    state: () => StartupUpdateState;
    actions: UpdateGateAction[];
    check: ReturnType<typeof vi.fn>;
    install: ReturnType<typeof vi.fn>;
    emit: (payload: StartupUpdateProgress) => void;
    removed: ReturnType<typeof vi.fn>;
    stop: () => void;
  }

  function run(
    check: () => Promise<StartupUpdateInfo | null>,
    install: () => Promise<unknown> = () => new Promise(() => {}),
    isDesktop = true,
  ): Harness {
    let state: StartupUpdateState = isDesktop ? checkingGateState() : openGateState;
    const actions: UpdateGateAction[] = [];
    let listener: ((payload: StartupUpdateProgress) => void) | null = null;
    const removed = vi.fn();
    const checkSpy = vi.fn(check);
    const installSpy = vi.fn(install);
    const stop = startUpdateGateAttempt({
      isDesktop,
      check: checkSpy,
      install: installSpy,
      listenProgress: async (handler) => {
        listener = handler;
        return removed;
      },
      dispatch: (action) => {
        actions.push(action);
        state = updateGateReducer(state, action);
      },
    });
    return { state: () => state, actions, check: checkSpy, install: installSpy, emit: (p) => listener?.(p), removed, stop };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('opens at once outside the desktop runtime, asking nothing', () => {
    const gate = run(async () => null, undefined, false);
    expect(gate.state().phase).toBe('idle');
    expect(gate.check).not.toHaveBeenCalled();
  });

  it.each([
    ['answers no update', async () => null],
    ['fails', async () => Promise.reject(new Error('offline'))],
  ])('opens when the check %s', async (_name, check) => {
    const gate = run(check);
    expect(gate.state().phase).toBe('checking');
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.state().phase).toBe('idle');
    expect(gate.install).not.toHaveBeenCalled();
  });

  it('opens after 20 s when the check hangs, and a late update still starts the install', async () => {
    let answer: (info: StartupUpdateInfo | null) => void = () => {};
    const gate = run(() => new Promise((resolve) => (answer = resolve)));
    await vi.advanceTimersByTimeAsync(19_999);
    expect(gate.state().phase).toBe('checking');
    await vi.advanceTimersByTimeAsync(1);
    expect(gate.state().phase).toBe('idle');
    expect(console.warn).toHaveBeenCalledWith('[app] startup updater check exceeded safety timeout, skipping');

    answer({ version: '0.2.0', notes: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.state()).toMatchObject({ phase: 'downloading', version: '0.2.0' });
    expect(gate.install).toHaveBeenCalledTimes(1);
  });

  it('leaves the timer without effect once the check has answered with an update', async () => {
    const gate = run(async () => ({ version: '0.2.0', notes: 'n' }));
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(gate.state().phase).toBe('downloading');
  });

  it('shows the error phase when the install fails, never the shell text', async () => {
    const gate = run(
      async () => ({ version: '0.2.0', notes: null }),
      async () => Promise.reject('Güncelleme indirilemedi: bağlantı koptu'),
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.state()).toMatchObject({
      phase: 'error',
      version: '0.2.0',
      detail: 'There was a problem downloading the update. Please try again.',
    });
  });

  it('follows progress events while current, also after it opened, and stops once ended', async () => {
    const gate = run(async () => null);
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.state().phase).toBe('idle');
    // An install started from the settings screen takes the screen over.
    gate.emit(progress('started', { version: '0.3.0', contentLength: 100 }));
    expect(gate.state()).toMatchObject({ phase: 'downloading', version: '0.3.0', totalBytes: 100 });
    // ...and its failure offers a way out instead of leaving the progress up.
    gate.emit(progress('error'));
    expect(gate.state().phase).toBe('error');

    gate.stop();
    expect(gate.removed).toHaveBeenCalledTimes(1);
    const before = gate.actions.length;
    gate.emit(progress('started'));
    expect(gate.actions).toHaveLength(before);
  });

  it('ignores the answers of an attempt that has ended and removes a listener that arrives late', async () => {
    let answer: (info: StartupUpdateInfo | null) => void = () => {};
    const removed = vi.fn();
    let release: (remover: () => void) => void = () => {};
    const actions: UpdateGateAction[] = [];
    const stop = startUpdateGateAttempt({
      isDesktop: true,
      check: () => new Promise((resolve) => (answer = resolve)),
      install: vi.fn(),
      listenProgress: () => new Promise((resolve) => (release = resolve)),
      dispatch: (action) => actions.push(action),
    });
    stop();
    answer({ version: '0.2.0', notes: null });
    release(removed);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(actions).toEqual([{ type: 'checking' }]);
    expect(removed).toHaveBeenCalledTimes(1);
  });
});
