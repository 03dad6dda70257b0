import type { NamespaceMessages } from '../../types';
import { plural } from '../../plural';

// The quick invite dialog and the copy buttons it shares with the invites tab.
export const inviteModal = {
  'inviteModal.kicker': 'Invite people',
  'inviteModal.noPermission': 'You do not have permission to create a new invite in this server.',
  'inviteModal.manageBody': 'Share this code or link. You can also make the invite permanent.',
  'inviteModal.createOnlyBody': 'Share this code or link. It stays valid for 24 hours.',
  'inviteModal.codeLabel': 'Invite code',
  'inviteModal.preparingCode': 'Preparing...',
  'inviteModal.expiryAt': 'This link is valid until {value}.',
  'inviteModal.expiryUnlimited': 'This link never expires.',
  'inviteModal.preparingBody': 'A fresh invite is being prepared.',
  'inviteModal.chipUnlimited': 'Permanent',
  'inviteModal.chip24h': '24 hours',
  'inviteModal.maxUses': plural({ one: '{count} use', other: '{count} uses' }),
  'inviteModal.unlimitedUses': 'Unlimited uses',
  'inviteModal.toggleTitle': 'Permanent invite',
  'inviteModal.toggleBody': 'Creates a new invite that never expires.',
  'inviteModal.linkLabel': 'Invite link',
  'inviteModal.preparingLink': 'The link appears once the invite is ready.',
  'inviteModal.closeWindow': 'Close',
} satisfies NamespaceMessages<`inviteModal.${string}`>;
