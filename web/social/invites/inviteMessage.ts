// A server invite the service posts into a direct conversation: the prefix and
// the invite code. Only the service writes such messages.
import { translate } from '../../core/i18n';

const serverInvitePrefix = 'quorvel-invite:';

const quotedTextLimit = 72;

/** The invite code of a server invite message, or null for any other text. */
export function parseServerInviteMessage(content: string): string | null {
  const trimmed = content.trim();
  if (!trimmed.startsWith(serverInvitePrefix)) return null;
  const code = trimmed.slice(serverInvitePrefix.length).trim();
  return code === '' ? null : code;
}

/** A short one-line text of a message, for a quote: an invite reads as one. */
export function summarizeConversationText(content: string): string {
  if (parseServerInviteMessage(content) !== null) return translate('social.inviteCard.quote');
  return content.replace(/\s+/g, ' ').trim().slice(0, quotedTextLimit);
}
