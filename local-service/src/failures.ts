import { compilePath, matchPath, splitPath } from './router.js';
import type { CompiledPath } from './router.js';

export interface FailureRule {
  /** Any method when absent. */
  method?: string;
  /** A path or a route template, e.g. "/api/auth/refresh" or "/api/servers/{serverId}". */
  path: string;
  /** Answer with this status (and body) instead of handling the request. */
  status?: number;
  body?: unknown;
  /** Wait this long first; alone, the request is then handled normally. */
  delayMs?: number;
  /** Close the connection without an answer (after the delay, if any). */
  drop?: boolean;
  /** How many matching requests the rule applies to; 1 by default. */
  count?: number;
}

interface PendingRule extends FailureRule {
  id: number;
  remaining: number;
  compiled: CompiledPath;
}

export class FailureQueue {
  private rules: PendingRule[] = [];
  private nextId = 1;

  add(rule: FailureRule): number {
    const id = this.nextId;
    this.nextId += 1;
    this.rules.push({ ...rule, id, remaining: Math.max(1, rule.count ?? 1), compiled: compilePath(rule.path) });
    return id;
  }

  /** The first rule that fits the request, used up by one. */
  take(method: string, rawPath: string): FailureRule | null {
    const segments = splitPath(rawPath);
    const rule = this.rules.find(
      (candidate) =>
        (!candidate.method || candidate.method.toUpperCase() === method) && matchPath(candidate.compiled, segments) !== null,
    );
    if (!rule) return null;
    rule.remaining -= 1;
    if (rule.remaining <= 0) this.rules = this.rules.filter((candidate) => candidate !== rule);
    const { method: ruleMethod, path, status, body, delayMs, drop } = rule;
    return { method: ruleMethod, path, status, body, delayMs, drop };
  }

  pending(): Array<FailureRule & { id: number; remaining: number }> {
    return this.rules.map(({ compiled: _compiled, ...rule }) => ({ ...rule, count: rule.remaining }));
  }

  clear(): void {
    this.rules = [];
  }
}
