// One moderation action into the server's log, made by the requesting moderator.
// Member and voice moderation both log, so it sits apart from either.
import type { RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { logModeration } from '../records/serverAdminState.js';
import type { ServerRecord } from '../records/state.js';

export function logAction(ctx: RequestContext, server: ServerRecord, actionType: string, targetId: string, reason: string | null): void {
  logModeration(ctx.core.state, { serverId: server.id, actionType, actorId: me(ctx).id, targetId, reason, createdAt: nowIso(ctx.core) });
}
