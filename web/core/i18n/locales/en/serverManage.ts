import type { NamespaceMessages } from '../../types';

// Deleting or leaving a server, from the dock or the channel sidebar.
export const serverManage = {
  'serverManage.kicker': 'Server',
  'serverManage.title.delete': 'Delete the server',
  'serverManage.title.leave': 'Leave the server',
  'serverManage.body.delete': 'This action cannot be undone. Type the server name exactly to continue.',
  'serverManage.body.leave': 'You lose access to its channels until you join again with an invite.',
  'serverManage.detail.delete': 'will be deleted with all of its channels, messages and roles.',
  'serverManage.detail.leave': 'will disappear from your server list.',
  'serverManage.confirmLabel': 'Server name',
  'serverManage.confirmHint': 'Type {name} exactly to continue.',
  'serverManage.action.delete': 'Delete server',
  'serverManage.action.leave': 'Leave server',
  'serverManage.success.delete': 'Server deleted',
  'serverManage.success.leave': 'You left the server',
  'serverManage.error.delete': 'The server could not be deleted',
  'serverManage.error.leave': 'The server could not be left',
} satisfies NamespaceMessages<`serverManage.${string}`>;
