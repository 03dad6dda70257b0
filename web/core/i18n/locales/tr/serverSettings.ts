import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { serverSettings as en } from '../en/serverSettings';

export const serverSettings = {
  'serverSettings.modal.closeAria': 'Sunucu ayarlarını kapat',
  'serverSettings.modal.kicker': 'Sunucu ayarları',
  'serverSettings.modal.body': 'Bu sunucunun görünümünü ve kimin neler yapabileceğini yönet.',
  'serverSettings.invites.lifetimeUnlimited': 'Süresiz',
  'serverSettings.invites.lifetimeExpired': 'Süresi doldu',
  'serverSettings.invites.lifetimeDaysHours': ({ days, hours }) => `${paramText(days, '0')}g ${paramText(hours, '0')}s kaldı`,
  'serverSettings.invites.lifetimeHoursMinutes': ({ hours, minutes }) =>
    `${paramText(hours, '0')}s ${paramText(minutes, '0')}dk kaldı`,
  'serverSettings.invites.lifetimeMinutes': ({ minutes }) => `${paramText(minutes, '0')}dk kaldı`,
} satisfies SameKeysAs<typeof en>;
