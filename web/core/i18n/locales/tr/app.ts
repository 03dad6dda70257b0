import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { app as en } from '../en/app';

export const app = {
  'app.updater.startupChecking': 'Yeni sürüm var mı diye kontrol ediliyor...',
  'app.updater.skip': 'Atla ve uygulamaya devam et',
  'app.updater.downloading': 'Güncelleme indiriliyor...',
  'app.updater.finishing': 'Kurulum tamamlanıyor. Uygulama yeniden başlatılacak.',
  'app.updater.updateFound': 'Yeni sürüm bulundu. İndirme başlatılıyor...',
  'app.updater.prepareTitle': 'Quorvel hazırlanıyor',
  'app.updater.errorTitle': 'Güncelleme tamamlanamadı',
  'app.updater.installingTitle': ({ version }) => {
    const shown = paramText(version);
    return shown ? `Quorvel güncelleniyor · v${shown}` : 'Quorvel güncelleniyor';
  },
  'app.updater.metaChecking': 'Güncelleme servisi kontrol ediliyor',
  'app.updater.metaError': 'Yeni sürüm zorunlu olduğu için devam etmeden önce yeniden denenmeli.',
  'app.updater.metaProgress': ({ value }) => `%${paramText(value, '0')} tamamlandı`,
  'app.updater.metaPreparing': 'İndirme ilerlemesi hazırlanıyor',
  'app.updater.downloadProgressWithTotal': '{downloaded} / {total} indirildi',
  'app.updater.downloadProgress': '{downloaded} indirildi',
  'app.updater.deepLinkFailed': 'Masaüstü bağlantıları başlatılamadı. Uygulamayı yeniden açmayı deneyin.',
  'app.updater.downloadFailed': 'Güncelleme indirilirken bir sorun oluştu. Lütfen yeniden dene.',
  'app.invite.accepted': 'Davet kabul edildi',
  'app.invite.alreadyOpened': 'Zaten bu sunucudaydın, doğrudan açıldı',
  'app.invite.openFailed': 'Davet bağlantısı açılamadı',
  'app.handoff.failed': 'Masaüstü oturum aktarımı tamamlanamadı',
  'app.deepLink.invalid': 'Bağlantı işlenemedi',
  'app.page.serverFocusDefault': 'Sessiz, cam benzeri bir operasyon yüzeyi hazır.',
  'app.page.inviteMemberAlreadyThere': '{member} zaten {server} sunucusunda',
  'app.page.serverInviteSent': '{server} daveti {member} kişisine gönderildi',
  'app.page.blocked': '{name} engellendi',
  'app.page.unblocked': '{name} engeli kaldırıldı',
  'app.page.groupCreated': 'Grup oluşturuldu',
  'app.page.loading.kicker': 'sys/açılış',
  'app.page.loading.title': 'Kontrol katmanı hazırlanıyor',
  'app.page.loading.body': 'Sunucular, kanallar ve gerçek zamanlı hatlar tek bir derin su yüzeyinde toplanıyor.',
  'app.page.loading.status': 'Veri akışı senkronize ediliyor',
  'app.page.memberPlaceholder.title': 'Hazır bekliyor',
  'app.page.memberPlaceholder.body': 'Aktif bir sunucu seçildiğinde ekip görünümü burada açılır.',
  'app.page.channelPlaceholder.kicker': 'Gezinme',
  'app.page.channelPlaceholder.title': 'Kanal alanı beklemede',
  'app.page.channelPlaceholder.body': 'Sağ panel, metin ve ses kanallarını seçtiğinde aynı derinlik diliyle açılacak.',
  'app.page.groupModal.title': 'Yeni grup oluştur',
  'app.page.groupModal.description':
    'Grup sohbetleri yalnızca kabul edilmiş arkadaşlarla açılır. İsim vermek istersen boş bırakabilirsin.',
  'app.page.groupModal.confirm': 'Grubu oluştur',
  'app.page.channelContent.readyKicker': 'Hazır sahne',
  'app.page.channelContent.waitingTitle': 'Kanal seçimi bekleniyor',
  'app.page.channelContent.waitingBody': 'Sağ panelden bir metin ya da ses kanalını seçerek merkez yüzeyi açabilirsin.',
  'app.page.channelContent.focusKicker': 'Odak',
  'app.page.channelContent.noActiveChannel': 'Henüz aktif kanal yok',
} satisfies SameKeysAs<typeof en>;
