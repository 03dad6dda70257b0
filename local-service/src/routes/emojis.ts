// A server's custom emojis: uploaded as images through the bucket, named by
// simple rules, renamed and deleted by those who manage them. Everyone in the
// server may list them.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { EmojiRecord } from '../records/serverAdminState.js';
import { serverAdminOf } from '../records/serverAdminState.js';
import { memberServer, permittedServer } from '../access/routeGuards.js';
import type { ServerRecord } from '../records/state.js';
import { memberOf, newId } from '../records/state.js';
import { imageUploadSession, uploadedImage, type ImageRule } from './serverMedia.js';

export const maxEmojisPerServer = 50;
export const emojiMaxBytes = 256 * 1024;
/** Letters, digits and underscores, 2 to 32 of them: the name goes between colons in a message. */
const emojiNamePattern = /^[A-Za-z0-9_]{2,32}$/;

function emojiRule(server: ServerRecord): ImageRule {
  return {
    scope: `server-emoji:${server.id}`,
    keyPrefix: `servers/${server.id}/emojis`,
    types: ['image/png', 'image/gif', 'image/webp'],
    maxBytes: emojiMaxBytes,
    invalidCode: 'emojis.image_invalid',
  };
}

function managedServer(ctx: RequestContext): ServerRecord {
  return permittedServer(ctx, ['ManageCustomEmoji'], 'emojis.forbidden', 'You may not manage the emojis of this server.');
}

const emojisOf = (ctx: RequestContext, serverId: string) => serverAdminOf(ctx.core.state).emojis.filter((emoji) => emoji.serverId === serverId);

/** The trimmed name when it follows the rules and no other emoji of the server has it (in any case). */
function emojiName(ctx: RequestContext, serverId: string, value: unknown, exceptId?: string): string {
  const name = typeof value === 'string' ? value.trim() : '';
  if (!emojiNamePattern.test(name)) throw new ApiError(400, 'emojis.name_invalid', 'An emoji name has 2 to 32 letters, digits or underscores.');
  const lower = name.toLowerCase();
  if (emojisOf(ctx, serverId).some((emoji) => emoji.id !== exceptId && emoji.name.toLowerCase() === lower)) {
    throw new ApiError(409, 'emojis.name_taken', 'Another emoji of this server has this name.');
  }
  return name;
}

function emojiAnswer(emoji: EmojiRecord) {
  return { id: emoji.id, name: emoji.name, imageUrl: emoji.imageUrl, isAnimated: emoji.isAnimated, isExternal: false };
}

function emojiOf(ctx: RequestContext, server: ServerRecord): EmojiRecord {
  const emoji = emojisOf(ctx, server.id).find((entry) => entry.id === ctx.params.emojiId);
  if (!emoji) throw new ApiError(404, 'emojis.not_found', 'The emoji could not be found.');
  return emoji;
}

function checkRoom(ctx: RequestContext, server: ServerRecord): void {
  if (emojisOf(ctx, server.id).length >= maxEmojisPerServer) {
    throw new ApiError(400, 'emojis.limit_reached', `A server has at most ${maxEmojisPerServer} emojis.`, { max: maxEmojisPerServer });
  }
}

const listEmojis: Handler = (ctx) => ok(emojisOf(ctx, memberServer(ctx).id).map(emojiAnswer));

/** Every emoji of the servers the user belongs to: usable anywhere, each naming the server it comes from. */
const listOwnEmojis: Handler = (ctx) => {
  const state = ctx.core.state;
  const userId = me(ctx).id;
  return ok(
    serverAdminOf(state)
      .emojis.filter((emoji) => memberOf(state, emoji.serverId, userId))
      .map((emoji) => ({ ...emojiAnswer(emoji), isExternal: true, sourceServerName: state.servers.get(emoji.serverId)?.name ?? '' })),
  );
};

const createSession: Handler = (ctx) => {
  const server = managedServer(ctx);
  checkRoom(ctx, server);
  return ok(imageUploadSession(ctx, emojiRule(server)));
};

const createEmoji: Handler = (ctx) => {
  const server = managedServer(ctx);
  const body = bodyObject(ctx.body);
  checkRoom(ctx, server);
  const name = emojiName(ctx, server.id, body.name);
  const image = uploadedImage(ctx, emojiRule(server), body.objectKey);
  if (serverAdminOf(ctx.core.state).emojis.some((emoji) => emoji.objectKey === image.objectKey)) {
    throw new ApiError(400, 'emojis.image_invalid', 'This image is used by another emoji already.');
  }
  const emoji: EmojiRecord = {
    id: newId(),
    serverId: server.id,
    name,
    imageUrl: image.url,
    objectKey: image.objectKey,
    // The client tells from the file; a GIF stored under another name still is one.
    isAnimated: body.isAnimated === true || image.contentType === 'image/gif',
    creatorId: me(ctx).id,
    createdAt: nowIso(ctx.core),
  };
  serverAdminOf(ctx.core.state).emojis.push(emoji);
  return ok(emojiAnswer(emoji));
};

const renameEmoji: Handler = (ctx) => {
  const server = managedServer(ctx);
  const emoji = emojiOf(ctx, server);
  emoji.name = emojiName(ctx, server.id, bodyObject(ctx.body).name, emoji.id);
  return ok(emojiAnswer(emoji));
};

const deleteEmoji: Handler = (ctx) => {
  const server = managedServer(ctx);
  const emoji = emojiOf(ctx, server);
  const data = serverAdminOf(ctx.core.state);
  data.emojis = data.emojis.filter((entry) => entry !== emoji);
  return ok();
};

export const emojiHandlers: Record<string, Handler> = {
  'GET /api/servers/{serverId}/emojis': listEmojis,
  'GET /api/users/me/emojis': listOwnEmojis,
  'POST /api/servers/{serverId}/emojis/upload-session': createSession,
  'POST /api/servers/{serverId}/emojis': createEmoji,
  'PATCH /api/servers/{serverId}/emojis/{emojiId}': renameEmoji,
  'DELETE /api/servers/{serverId}/emojis/{emojiId}': deleteEmoji,
};
