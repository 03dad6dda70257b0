import type { SameKeysAs } from '../../types';
import type { pushToTalk as en } from '../en/pushToTalk';

export const pushToTalk = {
  'pushToTalk.unassigned': 'Kısayol atanmadı',
  'pushToTalk.captureCancelled': 'Kısayol yakalama iptal edildi.',
  'pushToTalk.primaryKeyRequired': 'Bir ana tuş da eklemelisin.',
  'pushToTalk.modifierRequired': 'Harf, rakam veya Boşluk tuşuna Ctrl, Alt ya da Shift eklemelisin; yoksa bu tuş diğer uygulamalarda çalışmaz.',
  'pushToTalk.unsupportedKey': 'Bu tuş global kısayol olarak desteklenmiyor.',
  'pushToTalk.desktopOnly': 'Global bas-konuş yalnızca masaüstü uygulamasında çalışır.',
  'pushToTalk.shortcutRequired': 'Bas-konuş için bir kısayol seçmelisin.',
  'pushToTalk.registerFailed': 'Kısayol kaydedilemedi. Başka bir uygulama bu kombinasyonu kullanıyor olabilir.',
} satisfies SameKeysAs<typeof en>;
