// The hub's test controls over invocations: a log of every one, and one-shot
// faults (an error, a delay, a hold until released) for the next matching ones.
import { ApiError } from '../http.js';

/** A one-shot fault for the next matching invocation(s). */
export interface InvocationFault {
  method: string;
  userId?: string;
  /** Complete with this error instead of running the method. */
  error?: string;
  /** Wait this long before running (or failing) the method. */
  delayMs?: number;
  /** Hold the invocation until `release` names this fault (or releases all). */
  hold?: boolean;
  count?: number;
}

export interface InvocationEntry {
  seq: number;
  /** Service time (ms) when the invocation arrived. */
  at: number;
  connectionId: string;
  userId: string;
  method: string;
  arguments: unknown[];
  invocationId: string | null;
  outcome: 'pending' | 'ok' | 'error';
  error: string | null;
}

interface PendingFault extends InvocationFault {
  id: number;
  remaining: number;
}

interface HeldInvocation {
  faultId: number;
  release: () => void;
}

export class InvocationLog {
  private readonly entries: InvocationEntry[] = [];
  private seq = 0;

  /** A new entry, kept and handed back to be completed. */
  start(entry: Omit<InvocationEntry, 'seq'>): InvocationEntry {
    const kept = { seq: ++this.seq, ...entry };
    this.entries.push(kept);
    return kept;
  }

  list(filter: { connectionId?: string; userId?: string; method?: string } = {}): InvocationEntry[] {
    return this.entries
      .filter(
        (entry) =>
          (!filter.connectionId || entry.connectionId === filter.connectionId) &&
          (!filter.userId || entry.userId === filter.userId) &&
          (!filter.method || entry.method === filter.method),
      )
      .map((entry) => ({ ...entry }));
  }

  clear(): void {
    this.entries.length = 0;
  }
}

export class InvocationFaults {
  private faults: PendingFault[] = [];
  private held: HeldInvocation[] = [];
  private nextFaultId = 1;

  add(fault: InvocationFault): number {
    if (typeof fault.method !== 'string' || fault.method === '') {
      throw new ApiError(400, 'control.invalid_rule', 'A hub fault needs a method.');
    }
    if (fault.error === undefined && fault.delayMs === undefined && !fault.hold) {
      throw new ApiError(400, 'control.invalid_rule', 'A hub fault needs an error, a delay or a hold.');
    }
    const id = this.nextFaultId++;
    this.faults.push({ ...fault, id, remaining: Math.max(1, fault.count ?? 1) });
    return id;
  }

  take(method: string, userId: string): PendingFault | null {
    const fault = this.faults.find((candidate) => candidate.method === method && (!candidate.userId || candidate.userId === userId));
    if (!fault) return null;
    fault.remaining -= 1;
    if (fault.remaining <= 0) this.faults = this.faults.filter((candidate) => candidate !== fault);
    return fault;
  }

  /** Waits until `release` lets the fault's invocations run. */
  hold(fault: PendingFault): Promise<void> {
    return new Promise<void>((resolve) => this.held.push({ faultId: fault.id, release: resolve }));
  }

  /** Lets held invocations run: those of one fault, or all. Returns how many. */
  release(faultId?: number): number {
    const released = this.held.filter((hold) => faultId === undefined || hold.faultId === faultId);
    this.held = this.held.filter((hold) => !released.includes(hold));
    for (const hold of released) hold.release();
    return released.length;
  }

  heldCount(): number {
    return this.held.length;
  }

  clear(): void {
    this.faults = [];
  }
}
