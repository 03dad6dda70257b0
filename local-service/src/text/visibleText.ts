// A message as its readers see it: mention tokens read as "@" and the
// member's shown name or the role's name, as the client draws them.
import type { State } from '../records/state.js';
import { memberNickname, memberOf } from '../records/state.js';

const mentionToken = /<@(&?)([0-9a-fA-F-]{36})>/g;

export function visibleText(state: State, serverId: string, content: string): string {
  return content.replace(mentionToken, (token, role: string, id: string) => {
    if (role) {
      const found = state.roles.get(id);
      return found && found.serverId === serverId ? `@${found.name}` : token;
    }
    const user = state.users.get(id);
    if (!user) return token;
    return `@${memberNickname(memberOf(state, serverId, id)) || user.displayName}`;
  });
}
