import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import { serverPermissionsTab } from './serverPermissionsTab';
import { serverRoles } from './serverRoles';
import { serverSettingsTabs } from './serverSettingsTabs';
import type { serverSettings as en } from '../en/serverSettings';

export const serverSettings = {
  ...serverRoles,
  ...serverPermissionsTab,
  ...serverSettingsTabs,
  'serverSettings.modal.closeAria': 'Sunucu ayarlarını kapat',
  'serverSettings.modal.kicker': 'Sunucu ayarları',
  'serverSettings.modal.body': 'Bu sunucunun görünümünü ve kimin neler yapabileceğini yönet.',
  'serverSettings.invites.lifetimeUnlimited': 'Süresiz',
  'serverSettings.invites.lifetimeExpired': 'Süresi doldu',
  'serverSettings.invites.lifetimeDaysHours': ({ days, hours }) => `${paramText(days, '0')}g ${paramText(hours, '0')}s kaldı`,
  'serverSettings.invites.lifetimeHoursMinutes': ({ hours, minutes }) =>
    `${paramText(hours, '0')}s ${paramText(minutes, '0')}dk kaldı`,
  'serverSettings.invites.lifetimeMinutes': ({ minutes }) => `${paramText(minutes, '0')}dk kaldı`,
  'serverSettings.permissions.allow': 'İzin ver',
  'serverSettings.permissions.deny': 'Engelle',
  'serverSettings.permissions.remove': 'Kaldır',
  'serverSettings.permissions.save': 'İzinleri kaydet',
  'serverSettings.permissions.roleLabel': 'Rol',
  'serverSettings.permissions.memberLabel': 'Üye',
  'serverSettings.permissions.updateSuccess': 'İzinler güncellendi',
  'serverSettings.permissionsLoadFailed': 'İzinler yüklenemedi.',
  'serverSettings.permissionsUpdateFailed': 'İzinler güncellenemedi.',
  'serverSettings.permissions.group.server.title': 'Sunucu',
  'serverSettings.permissions.group.server.body': 'Tüm sunucunun ayarları, kanalları ve rolleri.',
  'serverSettings.permissions.group.invites.title': 'Davetler',
  'serverSettings.permissions.group.invites.body': 'Kimlerin yeni kişi getirebileceği.',
  'serverSettings.permissions.group.moderation.title': 'Moderasyon',
  'serverSettings.permissions.group.moderation.body': 'Üyeleri ve mesajları düzende tutmak.',
  'serverSettings.permissions.group.reactions.title': 'Tepkiler ve emojiler',
  'serverSettings.permissions.group.reactions.body': 'Mesajlara tepki vermek ve sunucunun emojileri.',
  'serverSettings.permissions.group.channel.title': 'Kanal',
  'serverSettings.permissions.group.channel.body': 'Kanallarda görmek, okumak, yazmak ve konuşmak.',
  'serverSettings.invites.copied': 'Kopyalandı',
  'serverSettings.invites.copyLink': 'Bağlantıyı kopyala',
  'serverSettings.invites.copyCode': 'Kodu kopyala',
} satisfies SameKeysAs<typeof en>;
