// The user's own mention preference in a server. Tests that need the answer
// to differ from the request queue a rule with a 200 answer (/__test__/failures).
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { memberAnswer } from '../wire/people.js';
import { memberServer } from '../access/routeGuards.js';
import { memberOf } from '../records/state.js';

const updateOwnMentionPreference: Handler = (ctx) => {
  const server = memberServer(ctx);
  const value = bodyObject(ctx.body).mentionsEnabled;
  if (typeof value !== 'boolean') throw new ApiError(400, 'request.invalid_body', 'mentionsEnabled must be a boolean.');
  const member = memberOf(ctx.core.state, server.id, me(ctx).id)!;
  member.mentionsEnabled = value;
  return ok(memberAnswer(ctx.core.state, member));
};

export const mentionPreferenceHandlers: Record<string, Handler> = {
  'PUT /api/servers/{serverId}/membership/mentions': updateOwnMentionPreference,
};
