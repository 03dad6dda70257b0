import type { SameKeysAs } from '../../types';
import type { members as en } from '../en/members';

export const members = {
  'members.group.online': 'Çevrim içi',
  'members.group.offline': 'Çevrim dışı',
} satisfies SameKeysAs<typeof en>;
