import { labelText } from '../../core/format';
import { translate } from '../../core/i18n';
import type { Message, Role, ServerMember } from '../../core/records';
import { decodeMentions } from '../mentions';

const replyBarPreviewLength = 80;

/** What the reply bar says of the answered message: its text, or its files. */
export function replyPreviewText(message: Message | null, members: readonly ServerMember[], roles: readonly Role[]): string {
  if (!message) return '';
  const text = decodeMentions(message.content, members, roles).value.trim();
  if (text) return text;
  const attachments = message.attachments ?? [];
  if (attachments.length === 0) return '';
  if (attachments.length === 1) return labelText(attachments[0]!.fileName, 'file');
  return translate('chat.replyAttachments', { count: attachments.length });
}

/** One line of at most 80 characters, never cut inside a character. */
export function replyBarText(text: string): string {
  return Array.from(labelText(text).replace(/\s+/g, ' ').trim()).slice(0, replyBarPreviewLength).join('');
}
