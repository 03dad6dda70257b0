import { paramText } from '../../params';
import type { SameKeysAs } from '../../types';
import type { announcements as en } from '../en/announcements';

export const announcements = {
  'announcements.voiceJoined': ({ name }) => `${paramText(name)} ses kanalına katıldı`,
  'announcements.voiceLeft': ({ name }) => `${paramText(name)} ses kanalından ayrıldı`,
  'announcements.mention': ({ actor, channel }) => `${paramText(actor)} seni #${paramText(channel)} kanalında andı`,
  'announcements.mentionNoChannel': ({ actor }) => `${paramText(actor)} seni andı`,
  'announcements.friendRequest': ({ actor }) => `${paramText(actor)} sana arkadaşlık isteği gönderdi`,
} satisfies SameKeysAs<typeof en>;
