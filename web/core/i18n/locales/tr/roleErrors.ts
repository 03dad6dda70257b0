import type { SameKeysAs } from '../../types';
import type { roleErrors as en } from '../en/roleErrors';

export const roleErrors = {
  'errors.api.roles.forbidden': 'Bu sunucunun rollerini yönetemezsin.',
  'errors.api.roles.hierarchy': 'Bu rol senin en yüksek rolünle aynı seviyede ya da daha yukarıda.',
  'errors.api.roles.permission_escalation': 'Sahip olmadığın bir izni veremezsin.',
  'errors.api.roles.name_required': 'Bir rol adı gir.',
  'errors.api.roles.name_too_long': 'Rol adı en fazla 64 karakter olabilir.',
  'errors.api.roles.not_found': 'Rol bulunamadı.',
  'errors.api.roles.default_role_locked': 'Varsayılan rol silinemez.',
} satisfies SameKeysAs<typeof en>;
