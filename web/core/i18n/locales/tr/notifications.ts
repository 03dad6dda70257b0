import type { SameKeysAs } from '../../types';
import type { notifications as en } from '../en/notifications';

export const notifications = {
  'notifications.time.justNow': 'Az önce',
} satisfies SameKeysAs<typeof en>;
