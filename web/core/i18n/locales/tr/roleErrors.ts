import type { SameKeysAs } from '../../types';
import type { roleErrors as en } from '../en/roleErrors';

export const roleErrors = {
  'errors.api.moderation.role_forbidden': 'Bu sunucunun rollerini yönetemezsin.',
  'errors.api.moderation.role_hierarchy': 'Bu rol senin en yüksek rolünle aynı seviyede ya da daha yukarıda.',
  'errors.api.moderation.role_permission_escalation': 'Sahip olmadığın bir izni veremez ya da kaldıramazsın.',
  'errors.api.moderation.role_name_required': 'Bir rol adı gir.',
  'errors.api.moderation.role_name_too_long': 'Rol adı en fazla 64 karakter olabilir.',
  'errors.api.moderation.role_not_found': 'Rol bulunamadı.',
  'errors.api.moderation.default_role_locked': 'Varsayılan rol silinemez.',
} satisfies SameKeysAs<typeof en>;
