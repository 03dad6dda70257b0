// A server's own settings: its name, icon and banner. Every member hears of a
// change on the hub and reloads the server.
import type { Handler, RequestContext } from '../core.js';
import { bodyObject, ok } from '../http.js';
import { permittedServer } from '../access/routeGuards.js';
import type { ServerRecord } from '../records/state.js';
import { serverName } from './serverLifecycle.js';
import { imageUploadSession, uploadedImage, type ImageRule } from './serverMedia.js';
import { serverAnswer } from './servers.js';

const serverImageMaxBytes = 8 * 1024 * 1024;
const serverImageTypes = ['image/png', 'image/jpeg', 'image/webp'];

type MediaField = 'iconUrl' | 'backgroundUrl';

function mediaRule(server: ServerRecord, kind: 'icon' | 'background'): ImageRule {
  return {
    scope: `server-${kind}:${server.id}`,
    keyPrefix: `servers/${server.id}/${kind}`,
    types: serverImageTypes,
    maxBytes: serverImageMaxBytes,
    invalidCode: 'moderation.server_media_invalid',
  };
}

/** The server, when the caller may change its settings. */
function managedServer(ctx: RequestContext): ServerRecord {
  return permittedServer(ctx, ['ManageServerSettings'], 'moderation.server_settings_forbidden', 'You may not change the settings of this server.');
}

function announceUpdate(ctx: RequestContext, server: ServerRecord): void {
  const userIds = [...(ctx.core.state.members.get(server.id)?.keys() ?? [])];
  if (userIds.length > 0) ctx.core.publish('ServerUpdated', { serverId: server.id }, { userIds });
}

const updateServer: Handler = (ctx) => {
  const server = managedServer(ctx);
  server.name = serverName(ctx.body);
  announceUpdate(ctx, server);
  return ok(serverAnswer(ctx, server));
};

function mediaHandlers(kind: 'icon' | 'background', field: MediaField): Record<string, Handler> {
  return {
    [`POST /api/servers/{serverId}/${kind}/upload-session`]: (ctx) => ok(imageUploadSession(ctx, mediaRule(managedServer(ctx), kind))),
    [`POST /api/servers/{serverId}/${kind}/complete`]: (ctx) => {
      const server = managedServer(ctx);
      const image = uploadedImage(ctx, mediaRule(server, kind), bodyObject(ctx.body).objectKey);
      server[field] = image.url;
      announceUpdate(ctx, server);
      return ok(serverAnswer(ctx, server));
    },
    [`DELETE /api/servers/{serverId}/${kind}`]: (ctx) => {
      const server = managedServer(ctx);
      server[field] = null;
      announceUpdate(ctx, server);
      return ok(serverAnswer(ctx, server));
    },
  };
}

export const serverSettingsHandlers: Record<string, Handler> = {
  'PATCH /api/servers/{serverId}': updateServer,
  ...mediaHandlers('icon', 'iconUrl'),
  ...mediaHandlers('background', 'backgroundUrl'),
};
