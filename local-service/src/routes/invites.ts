// Invites: looking one up, joining with it, and sending one as a direct message.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { InviteRecord } from '../records/inviteState.js';
import { activeBanOf } from '../records/serverAdminState.js';
import { invitesOf, isExpired, isUsedUp, newInviteCode } from '../records/inviteState.js';
import { blockedBetween, areFriends, directConversationOf, textField } from '../access/socialRules.js';
import { messageAnswer } from '../wire/messages.js';
import { permittedServer } from '../access/routeGuards.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { memberOf, newId } from '../records/state.js';
import { announceMembersChanged } from './serverLifecycle.js';
import { serverAnswer } from './servers.js';

/** How long an invite sent in a direct message stays valid. */
const directInviteLifetimeHours = 24;

/** The content of the message that carries an invite; the client shows it as an invite card. */
const invitePrefix = 'quorvel-invite:';

function inviteOf(ctx: RequestContext): InviteRecord {
  const invite = invitesOf(ctx.core.state).get(ctx.params.code ?? '');
  if (!invite) throw new ApiError(404, 'invites.not_found', 'The invite could not be found.');
  if (!ctx.core.state.servers.has(invite.serverId)) throw new ApiError(404, 'invites.server_not_found', 'The server of this invite no longer exists.');
  return invite;
}

export function inviteAnswer(state: State, invite: InviteRecord) {
  return {
    id: invite.id,
    code: invite.code,
    expiresAt: invite.expiresAt,
    maxUses: invite.maxUses,
    useCount: invite.useCount,
    createdAt: invite.createdAt,
    creatorDisplayName: state.users.get(invite.creatorId)?.displayName ?? 'Unknown user',
  };
}

/** The preview answers for expired and used-up invites too: the card shows them as unavailable. */
const preview: Handler = (ctx) => {
  const state = ctx.core.state;
  const invite = inviteOf(ctx);
  const server = state.servers.get(invite.serverId)!;
  return ok({
    serverId: server.id,
    serverName: server.name,
    serverIconUrl: server.iconUrl,
    memberCount: state.members.get(server.id)?.size ?? 0,
    expiresAt: invite.expiresAt,
    maxUses: invite.maxUses,
    useCount: invite.useCount,
  });
};

const join: Handler = (ctx) => {
  const state = ctx.core.state;
  const user = me(ctx);
  const invite = inviteOf(ctx);
  const server = state.servers.get(invite.serverId)!;
  if (memberOf(state, server.id, user.id)) throw new ApiError(409, 'invites.already_member', 'You are already a member of this server.');
  if (isExpired(invite, nowIso(ctx.core))) throw new ApiError(410, 'invites.expired', 'This invite has expired.');
  if (isUsedUp(invite)) throw new ApiError(410, 'invites.max_uses_exceeded', 'This invite has no uses left.');
  if (activeBanOf(state, server.id, user.id)) throw new ApiError(403, 'invites.banned', 'You are banned from this server.');

  const defaultRole = [...state.roles.values()].find((role) => role.serverId === server.id && role.isSystemDefault);
  let members = state.members.get(server.id);
  if (!members) state.members.set(server.id, (members = new Map()));
  members.set(user.id, {
    serverId: server.id,
    userId: user.id,
    nickname: null,
    roleIds: defaultRole ? [defaultRole.id] : [],
    isMuted: false,
    isTextMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    joinedAt: nowIso(ctx.core),
  });
  invite.useCount += 1;
  announceMembersChanged(ctx, server.id, user.id);
  return ok(serverAnswer(ctx, server));
};

const sendDirect: Handler = (ctx) => {
  const state = ctx.core.state;
  const social = socialOf(state);
  const sender = me(ctx);
  const server = permittedServer(ctx, ['CreateInvites'], 'invites.forbidden', 'You may not create invites for this server.');
  const targetUserId = textField(bodyObject(ctx.body), 'targetUserId');
  if (!targetUserId || targetUserId === sender.id) throw new ApiError(400, 'invites.target_user_invalid', 'This person cannot be invited.');
  const target = state.users.get(targetUserId);
  if (!target) throw new ApiError(404, 'invites.target_user_not_found', 'The person to invite could not be found.');
  if (memberOf(state, server.id, target.id)) throw new ApiError(409, 'invites.target_already_member', 'This person is already a member of the server.');
  if (blockedBetween(state, sender.id, target.id)) {
    throw new ApiError(403, 'invites.direct_message_blocked', 'Direct messages between you are blocked.');
  }
  if (!target.allowDirectMessagesFromNonFriends && !areFriends(state, sender.id, target.id)) {
    throw new ApiError(403, 'invites.direct_message_disabled', 'This person only takes direct messages from friends.');
  }

  // One reading of the clock, so the invite lasts exactly its lifetime.
  const nowMs = ctx.core.clock.nowMs();
  const now = new Date(nowMs).toISOString();
  const invite: InviteRecord = {
    id: newId(),
    code: newInviteCode(state),
    serverId: server.id,
    creatorId: sender.id,
    createdAt: now,
    expiresAt: new Date(nowMs + directInviteLifetimeHours * 3_600_000).toISOString(),
    maxUses: null,
    useCount: 0,
  };
  invitesOf(state).set(invite.code, invite);

  let conversation = directConversationOf(state, sender.id, target.id);
  const created = !conversation;
  if (!conversation) {
    conversation = { id: newId(), type: 'direct', name: null, ownerId: null, memberIds: [sender.id, target.id], createdAt: now, updatedAt: now };
    social.conversations.set(conversation.id, conversation);
  }
  const message = {
    id: newId(),
    channelId: null,
    conversationId: conversation.id,
    authorId: sender.id,
    content: `${invitePrefix}${invite.code}`,
    createdAt: now,
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyToMessageId: null,
    linkPreview: null,
    attachments: [],
    reactions: [],
  };
  social.messages.set(message.id, message);
  conversation.updatedAt = now;

  const audience = { userIds: conversation.memberIds };
  if (created) ctx.core.publish('ConversationUpdated', { conversationId: conversation.id }, audience);
  for (const userId of conversation.memberIds) {
    ctx.core.publish('ConversationMessageCreated', messageAnswer(state, message, userId), { userId });
  }
  return ok({ invite: inviteAnswer(state, invite), conversationId: conversation.id });
};

export const inviteHandlers: Record<string, Handler> = {
  'GET /api/invites/{code}': preview,
  'POST /api/invites/{code}/join': join,
  'POST /api/servers/{serverId}/invites/direct-messages': sendDirect,
};
