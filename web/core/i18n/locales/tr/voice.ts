import type { SameKeysAs } from '../../types';
import type { voice as en } from '../en/voice';
import { profileCardTexts } from './profileCard';
import { voiceScreenTexts } from './voiceScreens';

export const voice = {
  ...voiceScreenTexts,
  ...profileCardTexts,
  'voice.service.channelJoinFailed': 'Ses kanalına bağlanılamadı.',
  'voice.service.conversationJoinFailed': 'Sesli sohbete bağlanılamadı.',
  'voice.service.joinMicFailed':
    'Ses kanalına bağlandın, ancak mikrofon açılamadı. Windows kullanıyorsan sistem gizlilik ayarlarında masaüstü uygulama mikrofon erişimini kontrol et.',
  'voice.service.joinNoSpeak': 'Ses kanalına bağlandın. Bu kanalda konuşma iznin yok.',
  'voice.service.serverMutedStillListening': 'Bu sunucuda seste susturuldun. Dinlemeye devam edebilirsin.',
  'voice.service.connectionLost': 'Ses bağlantısı koptu. Konuşmaya devam etmek için yeniden katıl.',
  'voice.service.serverMutedBlocked': 'Bu sunucuda seste susturuldun. Dinleyebilirsin ama mikrofonu açamazsın.',
  'voice.service.noSpeakPermission': 'Bu kanalda konuşma iznin yok. Yalnızca dinleme modunda kalabilirsin.',
} satisfies SameKeysAs<typeof en>;
