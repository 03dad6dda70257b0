import type { NamespaceMessages } from '../../types';

// The create-or-join dialog.
export const createServer = {
  'createServer.modal.createKicker': 'New server',
  'createServer.modal.joinKicker': 'Invite',
  'createServer.modal.createTitle': 'Create your server',
  'createServer.modal.joinTitle': 'Join a server',
  'createServer.modal.createBody': 'Give it a name; channels, roles and an icon can follow later.',
  'createServer.modal.joinBody': 'Paste the invite code or the invite link you received.',
  'createServer.modal.tabCreate': 'Create',
  'createServer.modal.tabJoin': 'Join',
  'createServer.modal.nameLabel': 'Server name',
  'createServer.modal.namePlaceholder': 'For example: Weekend gamers',
  'createServer.modal.createSubmit': 'Create server',
  'createServer.modal.joinCodeLabel': 'Invite code or link',
  'createServer.modal.joinCodePlaceholder': 'Paste the code or a quorvel://invite/... link',
  'createServer.modal.joinSubmit': 'Join server',
  'createServer.modal.validating': 'Checking...',
  'createServer.error.generic': 'Something went wrong while creating the server.',
  'createServer.error.invalidInvite': 'The invite code is invalid.',
} satisfies NamespaceMessages<`createServer.${string}`>;
