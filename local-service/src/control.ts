import type { ServiceCore } from './core.js';
import { nowIso } from './core.js';
import type { FailureRule } from './failures.js';
import type { FixtureServer, FixtureUser } from './fixtures.js';
import { ApiError, bodyObject, isObject, ok } from './http.js';
import type { Reply } from './http.js';
import type { RequestFilter } from './requestLog.js';
import { routeTable } from './routes/table.js';
import { handlers } from './routes/index.js';
import { compilePath, matchPath, splitPath } from './router.js';
import type { TokenLifetimes } from './sessions.js';
import type { BanWording } from './records/state.js';
import { addFixtureServer, addFixtureUser, stateFromFixtures } from './seed.js';
import { emptyState, memberOf, newId } from './records/state.js';
import { socialOf } from './records/socialState.js';

interface SeedUser extends Omit<FixtureUser, 'id' | 'email' | 'displayName'> {
  id?: string;
  email?: string;
  displayName?: string;
}

export type SeedServer = Pick<FixtureServer, 'name' | 'ownerId'> & Partial<FixtureServer>;

export interface SeedInput {
  users?: SeedUser[];
  servers?: SeedServer[];
}

/** What tests use to steer the service; also served over HTTP under /__test__/. */
export class Control {
  constructor(private readonly core: ServiceCore) {}

  /** Back to the start: fixtures (or nothing), real time, default lifetimes, no rules, empty log. */
  reset(fixtures: 'demo' | 'empty' = 'demo'): void {
    this.core.clock.reset();
    this.core.state = fixtures === 'empty' ? emptyState() : stateFromFixtures(this.core.fixtures(), nowIso(this.core));
    Object.assign(this.core.lifetimes, {
      accessTokenTtlSeconds: this.core.settings.accessTokenTtlSeconds,
      refreshTokenTtlSeconds: this.core.settings.refreshTokenTtlSeconds,
      handoffCodeTtlSeconds: this.core.settings.handoffCodeTtlSeconds,
    });
    this.core.failures.clear();
    this.core.log.clear();
    this.core.sessions.restoreSigningKey();
  }

  /**
   * As the service restarting with a new signing key: the access tokens signed
   * before no longer verify and the refresh tokens issued before are unknown;
   * the data stays. (The hub's connections are cut too, see the server.)
   */
  restart(): void {
    this.core.sessions.rotateSigningKey();
    this.core.state.refreshTokens.clear();
  }

  seed(input: SeedInput): { users: Array<{ id: string; username: string }>; servers: Array<{ id: string; name: string }> } {
    const createdAt = nowIso(this.core);
    const users = (input.users ?? []).map((user) => {
      if (typeof user.username !== 'string' || typeof user.password !== 'string' || (user.displayName !== undefined && typeof user.displayName !== 'string')) {
        throw new ApiError(400, 'control.invalid_seed', 'Seeded users need a username and a password, and a display name that is a text.');
      }
      const record = addFixtureUser(
        this.core.state,
        {
          id: user.id ?? newId(),
          username: user.username,
          password: user.password,
          email: user.email ?? `${user.username.toLowerCase()}@quorvel.test`,
          displayName: user.displayName ?? user.username,
          isPlatformAdmin: user.isPlatformAdmin,
          isBot: user.isBot,
        },
        createdAt,
      );
      return { id: record.id, username: record.username };
    });
    const servers = (input.servers ?? []).map((server) => {
      if (typeof server.name !== 'string' || !this.core.state.users.has(server.ownerId)) {
        throw new ApiError(400, 'control.invalid_seed', 'Seeded servers need a name and an existing owner.');
      }
      const members: unknown[] = Array.isArray(server.members) ? server.members : [];
      if (members.some((member) => !isSeedMember(member))) {
        throw new ApiError(400, 'control.invalid_seed', 'Seeded members need a user id, and a nickname that is a text or null.');
      }
      const complete: FixtureServer = { roles: [], members: [], channels: [], categories: [], ...structuredClone(server), id: server.id ?? newId() };
      const record = addFixtureServer(this.core.state, complete, createdAt);
      return { id: record.id, name: record.name };
    });
    return { users, servers };
  }

  setClockOffset(seconds: number): void {
    this.core.clock.setOffsetSeconds(seconds);
  }

  advanceClock(seconds: number): void {
    this.core.clock.advanceSeconds(seconds);
  }

  setTokenLifetimes(lifetimes: Partial<TokenLifetimes>): TokenLifetimes {
    for (const key of ['accessTokenTtlSeconds', 'refreshTokenTtlSeconds', 'handoffCodeTtlSeconds'] as const) {
      const value = lifetimes[key];
      if (value !== undefined) {
        if (!Number.isFinite(value) || value < 0) throw new ApiError(400, 'control.invalid_lifetime', `${key} must be >= 0.`);
        this.core.lifetimes[key] = value;
      }
    }
    return { ...this.core.lifetimes };
  }

  failNext(rule: FailureRule): number {
    if (typeof rule.path !== 'string' || !rule.path.startsWith('/')) {
      throw new ApiError(400, 'control.invalid_rule', 'A failure rule needs a path starting with "/".');
    }
    if (rule.status === undefined && !rule.drop && rule.delayMs === undefined) {
      throw new ApiError(400, 'control.invalid_rule', 'A failure rule needs a status, a drop or a delay.');
    }
    return this.core.failures.add(rule);
  }

  pendingFailures() {
    return this.core.failures.pending();
  }

  clearFailures(): void {
    this.core.failures.clear();
  }

  clock(): { nowMs: number; offsetSeconds: number } {
    return { nowMs: this.core.clock.nowMs(), offsetSeconds: this.core.clock.offsetSeconds };
  }

  requests(filter: RequestFilter = {}) {
    return this.core.log.list(filter);
  }

  clearRequests(): void {
    this.core.log.clear();
  }

  banUser(userId: string, wording: BanWording = 'tr'): void {
    if (!this.core.state.users.has(userId)) throw new ApiError(404, 'control.user_not_found', 'No such user.');
    this.core.state.platformBans.set(userId, wording);
  }

  unbanUser(userId: string): void {
    this.core.state.platformBans.delete(userId);
  }

  createHandoffCode(userId: string): string {
    if (!this.core.state.users.has(userId)) throw new ApiError(404, 'control.user_not_found', 'No such user.');
    return this.core.sessions.createHandoffCode(userId);
  }

  /**
   * Puts `count` older messages in front of a text channel's history, written
   * in turns by the given members (runs of three), with a mention, a link or a
   * reaction now and then: a long history for benchmarks and paging tests.
   */
  seedHistory(channelId: string, count: number, authorIds: string[]): { firstId: string | null; lastId: string | null } {
    const state = this.core.state;
    const channel = state.channels.get(channelId);
    if (!channel || channel.type !== 'text') throw new ApiError(404, 'control.not_found', 'No such text channel.');
    const authors = authorIds.filter((id) => memberOf(state, channel.serverId, id));
    if (authors.length === 0) throw new ApiError(400, 'control.invalid_body', 'Name at least one member of the channel\u2019s server.');
    if (!Number.isInteger(count) || count < 1 || count > 50_000) throw new ApiError(400, 'control.invalid_body', 'count must be 1 to 50000.');
    const social = socialOf(state);
    const existing = [...social.messages.values()].filter((message) => message.channelId === channelId).map((message) => Date.parse(message.createdAt));
    const end = Math.min(this.core.clock.nowMs(), ...existing) - 60_000;
    let firstId: string | null = null;
    let lastId: string | null = null;
    for (let index = 0; index < count; index += 1) {
      const authorId = authors[Math.floor(index / 3) % authors.length]!;
      const other = authors[(Math.floor(index / 3) + 1) % authors.length]!;
      let content = `History message ${index + 1} of ${count}: a line of ordinary chat to fill the channel.`;
      if (index % 7 === 3) content = `<@${other}> message ${index + 1} mentions you.`;
      if (index % 11 === 5) content = `Message ${index + 1} links https://example.com/page/${index + 1} for reference.`;
      const id = newId();
      social.messages.set(id, {
        id,
        channelId,
        conversationId: null,
        authorId,
        content,
        createdAt: new Date(end - (count - index) * 30_000).toISOString(),
        editedAt: null,
        isDeleted: false,
        pinnedAt: null,
        replyToMessageId: null,
        linkPreview: null,
        attachments: [],
        reactions: index % 9 === 4 ? [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, userIds: [other] }] : [],
      });
      firstId ??= id;
      lastId = id;
    }
    return { firstId, lastId };
  }

  routes() {
    return routeTable.map((route) => ({ ...route, implemented: `${route.method} ${route.path}` in handlers }));
  }
}

type ControlHandler = (control: Control, body: Record<string, unknown>, query: URLSearchParams, params: Record<string, string>) => Reply;

/** A seeded member as the state stores it: a user id, and a nickname that is a text when present. */
function isSeedMember(member: unknown): boolean {
  if (!isObject(member) || typeof member.userId !== 'string') return false;
  return member.nickname === undefined || member.nickname === null || typeof member.nickname === 'string';
}

function numberField(body: Record<string, unknown>, key: string): number | undefined {
  const value = body[key];
  if (value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isFinite(value)) {
    throw new ApiError(400, 'control.invalid_body', `${key} must be a number.`);
  }
  return value;
}

const banWordings: readonly BanWording[] = ['tr', 'en', 'code-only'];

const controlRoutes: Array<[string, string, ControlHandler]> = [
  ['POST', '/__test__/reset', (control, body) => {
    control.reset(body.fixtures === 'empty' ? 'empty' : 'demo');
    return ok();
  }],
  ['POST', '/__test__/seed', (control, body) => ok(control.seed(body as SeedInput))],
  ['POST', '/__test__/restart', (control) => {
    control.restart();
    return ok();
  }],
  ['GET', '/__test__/clock', (control) => ok(control.clock())],
  ['POST', '/__test__/clock', (control, body) => {
    const offset = numberField(body, 'offsetSeconds');
    const advance = numberField(body, 'advanceSeconds');
    if (offset !== undefined) control.setClockOffset(offset);
    if (advance !== undefined) control.advanceClock(advance);
    return ok(control.clock());
  }],
  ['POST', '/__test__/token-lifetimes', (control, body) =>
    ok(control.setTokenLifetimes({
      accessTokenTtlSeconds: numberField(body, 'accessTokenTtlSeconds'),
      refreshTokenTtlSeconds: numberField(body, 'refreshTokenTtlSeconds'),
      handoffCodeTtlSeconds: numberField(body, 'handoffCodeTtlSeconds'),
    }))],
  ['GET', '/__test__/fail-next', (control) => ok({ rules: control.pendingFailures() })],
  ['POST', '/__test__/fail-next', (control, body) => ok({ id: control.failNext(body as unknown as FailureRule) })],
  ['DELETE', '/__test__/fail-next', (control) => {
    control.clearFailures();
    return ok();
  }],
  ['GET', '/__test__/requests', (control, _body, query) =>
    ok({
      requests: control.requests({
        method: query.get('method') ?? undefined,
        path: query.get('path') ?? undefined,
        route: query.get('route') ?? undefined,
      }),
    })],
  ['DELETE', '/__test__/requests', (control) => {
    control.clearRequests();
    return ok();
  }],
  ['POST', '/__test__/platform-bans', (control, body) => {
    const wording = (body.wording ?? 'tr') as BanWording;
    if (typeof body.userId !== 'string' || !banWordings.includes(wording)) {
      throw new ApiError(400, 'control.invalid_body', 'Expected {userId, wording?: "tr" | "en" | "code-only"}.');
    }
    control.banUser(body.userId, wording);
    return ok();
  }],
  ['DELETE', '/__test__/platform-bans/{userId}', (control, _body, _query, params) => {
    control.unbanUser(params.userId ?? '');
    return ok();
  }],
  ['POST', '/__test__/handoff-codes', (control, body) => {
    if (typeof body.userId !== 'string') throw new ApiError(400, 'control.invalid_body', 'Expected {userId}.');
    return ok({ code: control.createHandoffCode(body.userId) });
  }],
  ['GET', '/__test__/routes', (control) => ok({ routes: control.routes() })],
  ['POST', '/__test__/channel-history', (control, body) => {
    const count = numberField(body, 'count') ?? 0;
    if (typeof body.channelId !== 'string' || !Array.isArray(body.authorIds)) {
      throw new ApiError(400, 'control.invalid_body', 'Expected {channelId, count, authorIds}.');
    }
    return ok(control.seedHistory(body.channelId, count, body.authorIds.filter((id): id is string => typeof id === 'string')));
  }],
];

const compiledControlRoutes = controlRoutes.map(([method, path, handler]) => ({ method, compiled: compilePath(path), handler }));


export function handleControl(control: Control, method: string, path: string, query: URLSearchParams, body: unknown): Reply {
  const segments = splitPath(path);
  const matches = compiledControlRoutes.filter((route) => matchPath(route.compiled, segments) !== null);
  if (matches.length === 0) throw new ApiError(404, 'control.not_found', 'No such control route.');
  const route = matches.find((candidate) => candidate.method === method);
  if (!route) throw new ApiError(405, 'control.method_not_allowed', 'Method not allowed.');
  const params = matchPath(route.compiled, segments) ?? {};
  return route.handler(control, isObject(body) ? body : bodyObject(body), query, params);
}
