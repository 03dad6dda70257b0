import type { SameKeysAs } from '../../types';
import type { mentions as en } from '../en/mentions';

export const mentions = {
  'mentions.labelFallback': 'etiket',
  'mentions.roleFallback': 'rol',
  'mentions.roleTypeLabel': 'Rol',
  'mentions.section.users': 'Kullanıcılar',
  'mentions.section.roles': 'Roller',
  'mentions.suggestions': 'Etiketleme önerileri',
} satisfies SameKeysAs<typeof en>;
