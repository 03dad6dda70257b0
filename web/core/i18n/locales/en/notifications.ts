import type { NamespaceMessages } from '../../types';

// The relative-time formatter needs this one; the notification centre brings the rest of the namespace.
export const notifications = {
  'notifications.time.justNow': 'Just now',
} satisfies NamespaceMessages<`notifications.${string}`>;
