// Texts the chat screens hold themselves, the same in both languages.
export const mentionSuggestionsLabel = 'Etiketleme önerileri';
export const linkCardFallbackSite = 'Harici bağlantı';
export const linkCardLoadingTitle = 'Bağlantı önizlemesi hazırlanıyor';
export const linkCardLoadingDescription = 'Sayfa bilgileri yükleniyor...';
export const linkCardDismissLabel = 'Bağlantı önizlemesini gizle';

// The reaction tray's labels.
export const reactionDetailsDefaultTitle = 'Tepki detayları';
export const reactionDetailsSubtitle = (count: number) => `${count} tepki`;
export const reactionDetailsDefaultSubtitle = 'Tepki listesi';
