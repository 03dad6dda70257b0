// A bot's slash command run in a text channel: the command must be one of the
// channel's server and the line must start with its name. The service hands
// the line to the bot; the answer carries nothing.
import type { Handler } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { socialOf } from '../records/socialState.js';
import { writableChannel } from '../access/routeGuards.js';
import { maxMessageLength } from './channelMessageActions.js';

const runCommand: Handler = (ctx) => {
  const channel = writableChannel(ctx);
  const body = bodyObject(ctx.body);
  const command = typeof body.commandId === 'string' ? socialOf(ctx.core.state).commands.get(body.commandId) : undefined;
  if (!command || command.serverId !== channel.serverId) throw new ApiError(404, 'commands.not_found', 'The command could not be found.');
  const line = typeof body.rawInput === 'string' ? body.rawInput.trim() : '';
  const head = `/${command.name}`.toLowerCase();
  const named = line.toLowerCase().startsWith(head) && (line.length === head.length || /\s/.test(line.charAt(head.length)));
  if (line.length > maxMessageLength || !named) {
    throw new ApiError(400, 'commands.input_invalid', `The line must start with /${command.name}.`);
  }
  return ok();
};

export const commandInteractionHandlers: Record<string, Handler> = {
  'POST /api/channels/{channelId}/interactions/commands': runCommand,
};
