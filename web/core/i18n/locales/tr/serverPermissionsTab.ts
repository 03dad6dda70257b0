import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { serverPermissionsTab as en } from '../en/serverPermissionsTab';

export const serverPermissionsTab = {
  'serverSettings.permissions.resourceTitle': 'Kuralların geçerli olduğu yer',
  'serverSettings.permissions.resourceBody': 'Kimin görüp kullanabileceğini belirlemek için bir kategori ya da kanal seç.',
  'serverSettings.permissions.categoryChip': 'Kategori',
  'serverSettings.permissions.channelChip': 'Kanal',
  'serverSettings.permissions.categoriesTab': 'Kategoriler',
  'serverSettings.permissions.channelsTab': 'Kanallar',
  'serverSettings.permissions.selectCategory': 'Kategori',
  'serverSettings.permissions.selectChannel': 'Kanal',
  'serverSettings.permissions.noResource': 'Seçilecek öğe yok',
  'serverSettings.permissions.resourceNone': 'Seçim yok',
  'serverSettings.permissions.resourceCategory': ({ value }) => `Kategori · ${paramText(value)}`,
  'serverSettings.permissions.resourceChannel': ({ value }) => `Kanal · ${paramText(value)}`,
  'serverSettings.permissions.editorTitle': 'İzin kuralları',
  'serverSettings.permissions.editorBody': 'Her kural herkes, bir rol ya da bir üye için izin verir ya da engeller.',
  'serverSettings.permissions.selectedSurfaceLabel': 'Düzenlenen',
  'serverSettings.permissions.newRule': 'Yeni kural',
  'serverSettings.permissions.saveBusy': 'Kaydediliyor...',
  'serverSettings.permissions.empty': 'Henüz özel izin kuralı yok. Bu yüzeyi şekillendirmeye başlamak için bir tane ekleyebilirsin.',
  'serverSettings.permissions.targetType': 'Kime',
  'serverSettings.permissions.targetTypeEveryone': 'Herkes',
  'serverSettings.permissions.targetTypeRole': 'Rol',
  'serverSettings.permissions.targetTypeMember': 'Üye',
  'serverSettings.permissions.noRole': 'Rol yok',
  'serverSettings.permissions.noMember': 'Üye yok',
  'serverSettings.permissions.allowState': 'İzinli',
  'serverSettings.permissions.denyState': 'Engelli',
  'serverSettings.permissions.loading': 'Kurallar yükleniyor...',
} satisfies SameKeysAs<typeof en>;
