import type { SameKeysAs } from '../../types';
import type { panel as en } from '../en/panel';

export const panel = {
  'panel.error.title': 'Bu bölüm gösterilemedi',
  'panel.error.body': 'Çizilirken bir sorun oluştu. Uygulamanın geri kalanı çalışmaya devam ediyor.',
  'panel.error.reload': 'Bölümü yeniden yükle',
} satisfies SameKeysAs<typeof en>;
