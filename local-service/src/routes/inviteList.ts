// The invites of a server as those who manage them see them: newest first,
// and deleted one by one.
import type { Handler, RequestContext } from '../core.js';
import { ApiError, ok } from '../http.js';
import { invitesOf } from '../records/inviteState.js';
import { permittedServer } from '../access/routeGuards.js';
import type { ServerRecord } from '../records/state.js';
import { inviteAnswer } from './invites.js';

function managedServer(ctx: RequestContext): ServerRecord {
  return permittedServer(ctx, ['ManageInvites'], 'invites.forbidden', 'You may not manage the invites of this server.');
}

const listInvites: Handler = (ctx) => {
  const server = managedServer(ctx);
  const state = ctx.core.state;
  // Map order is creation order; the newest comes first.
  const own = [...invitesOf(state).values()].filter((invite) => invite.serverId === server.id).reverse();
  return ok(own.map((invite) => inviteAnswer(state, invite)));
};

const deleteInvite: Handler = (ctx) => {
  const server = managedServer(ctx);
  const invites = invitesOf(ctx.core.state);
  const found = [...invites.values()].find((invite) => invite.serverId === server.id && invite.id === ctx.params.inviteId);
  if (!found) throw new ApiError(404, 'invites.not_found', 'The invite could not be found.');
  invites.delete(found.code);
  return ok();
};

export const inviteListHandlers: Record<string, Handler> = {
  'GET /api/servers/{serverId}/invites': listInvites,
  'DELETE /api/servers/{serverId}/invites/{inviteId}': deleteInvite,
};
