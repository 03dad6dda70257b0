import { paramText } from '../../params';
import type { NamespaceMessages } from '../../types';

// Said to a screen reader when the screen changes where focus is not.
export const announcements = {
  'announcements.voiceJoined': ({ name }) => `${paramText(name)} joined your voice channel`,
  'announcements.voiceLeft': ({ name }) => `${paramText(name)} left your voice channel`,
  'announcements.mention': ({ actor, channel }) => `${paramText(actor)} mentioned you in #${paramText(channel)}`,
  'announcements.mentionNoChannel': ({ actor }) => `${paramText(actor)} mentioned you`,
  'announcements.friendRequest': ({ actor }) => `${paramText(actor)} sent you a friend request`,
} satisfies NamespaceMessages<`announcements.${string}`>;
