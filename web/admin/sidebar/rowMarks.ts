// The marks of a channel row: which states its button shows and which badges
// follow the name.
import type { Channel } from '../../core/records';

export interface RowMarkInput {
  channel: Pick<Channel, 'id' | 'type'>;
  /** The selected channel of the server workspace. */
  activeChannelId: string | null;
  /** The voice channel the user is connected to. */
  voiceChannelId: string | null;
  unreadCount: number;
  mentionCount: number;
  voiceUserCount: number;
}

type RowBadge = { kind: 'voiceUsers'; count: number } | { kind: 'connected' } | { kind: 'mentions'; text: string };

interface RowMarks {
  active: boolean;
  connected: boolean;
  unread: boolean;
  badges: RowBadge[];
}

/** A mention count as its badge reads: at most two digits, then "99+". */
export function mentionBadgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}

export function channelRowMarks({ channel, activeChannelId, voiceChannelId, unreadCount, mentionCount, voiceUserCount }: RowMarkInput): RowMarks {
  const isText = channel.type === 'text';
  const active = channel.id === activeChannelId;
  const connected = channel.id === voiceChannelId;
  const badges: RowBadge[] = [];
  if (channel.type === 'voice' && voiceUserCount > 0) badges.push({ kind: 'voiceUsers', count: voiceUserCount });
  if (connected && !active) badges.push({ kind: 'connected' });
  if (isText && mentionCount > 0) badges.push({ kind: 'mentions', text: mentionBadgeText(mentionCount) });
  return { active, connected, unread: isText && unreadCount > 0 && !active, badges };
}
