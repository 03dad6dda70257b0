import type { SameKeysAs } from '../../types';
import type { standIn as en } from '../en/standIn';

export const standIn = {
  'standIn.serverSettings.pending': 'Bu sekmenin rolleri ve izinleri sonraki bir sürümde gelecek.',
} satisfies SameKeysAs<typeof en>;
