import type { SameKeysAs } from '../../types';
import type { signalr as en } from '../en/signalr';

export const signalr = {
  'signalr.voiceMoveFailed': 'Ses kanalı değiştirilemedi.',
  'signalr.voicePingDefaultLabel': 'sesli sohbet',
  'signalr.voicePingInvite': '{actor} seni {label} için sesli sohbete çağırıyor',
} satisfies SameKeysAs<typeof en>;
