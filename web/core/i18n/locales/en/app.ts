import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';

export const app = {
  'app.updater.startupChecking': 'Checking for a new release...',
  'app.updater.skip': 'Skip and continue to the app',
  'app.updater.downloading': 'Downloading the update...',
  'app.updater.finishing': 'Finishing installation. The app will restart shortly.',
  'app.updater.updateFound': 'A new release was found. Download is starting...',
  'app.updater.prepareTitle': 'Preparing Quorvel',
  'app.updater.errorTitle': 'The update could not be completed',
  'app.updater.installingTitle': ({ version }) => {
    const shown = paramText(version);
    return shown ? `Updating Quorvel · v${shown}` : 'Updating Quorvel';
  },
  'app.updater.metaChecking': 'Checking the update service',
  'app.updater.metaError': 'A newer release is mandatory, so it needs to be retried before continuing.',
  'app.updater.metaProgress': ({ value }) => `${paramText(value, '0')}% completed`,
  'app.updater.metaPreparing': 'Preparing download progress',
  'app.updater.downloadProgressWithTotal': '{downloaded} / {total} downloaded',
  'app.updater.downloadProgress': '{downloaded} downloaded',
  'app.updater.deepLinkFailed': 'Desktop links could not be initialized. Try reopening the app.',
  'app.updater.downloadFailed': 'There was a problem downloading the update. Please try again.',
  'app.invite.accepted': 'Invite accepted',
  'app.invite.alreadyOpened': 'You were already in this server, so it opened directly',
  'app.invite.openFailed': 'The invite link could not be opened',
  'app.handoff.failed': 'Desktop session handoff could not be completed',
  'app.deepLink.invalid': 'The link could not be processed',
  'app.page.serverFocusDefault': 'A quiet, glassy operations surface is ready.',
  'app.page.inviteMemberAlreadyThere': '{member} is already in {server}',
  'app.page.serverInviteSent': '{server} invite was sent to {member}',
  'app.page.blocked': '{name} blocked',
  'app.page.unblocked': '{name} unblocked',
  'app.page.groupCreated': 'Group created',
  'app.page.loading.kicker': 'sys/boot',
  'app.page.loading.title': 'Preparing the control layer',
  'app.page.loading.body': 'Servers, channels, and real-time lines are gathering on one deep-water surface.',
  'app.page.loading.status': 'Synchronizing data flow',
  'app.page.memberPlaceholder.title': 'Standing by',
  'app.page.memberPlaceholder.body': 'Team view opens here when an active server is selected.',
  'app.page.channelPlaceholder.kicker': 'Navigation',
  'app.page.channelPlaceholder.title': 'Channel area is waiting',
  'app.page.channelPlaceholder.body':
    'The right panel opens with the same deep-water language when you select text or voice channels.',
  'app.page.groupModal.title': 'Create a new group',
  'app.page.groupModal.description':
    'Group chats open only with accepted friends. You can leave the name empty if you want.',
  'app.page.groupModal.confirm': 'Create group',
  'app.page.channelContent.readyKicker': 'Ready stage',
  'app.page.channelContent.waitingTitle': 'Waiting for channel selection',
  'app.page.channelContent.waitingBody': 'Select a text or voice channel from the right panel to open the center surface.',
  'app.page.channelContent.focusKicker': 'Focus',
  'app.page.channelContent.noActiveChannel': 'There is no active channel yet',
} satisfies NamespaceMessages<`app.${string}`>;
