import type { NamespaceMessages } from '../../types';
import { channelSidebarVoice } from './channelSidebarVoice';

// The channel sidebar: the server header and its menu, the tree and its drag and drop.
export const channelSidebar = {
  ...channelSidebarVoice,
  'channelSidebar.serverMenuAria': '{name} menu',
  'channelSidebar.backgroundAlt': '{name} background',
  'channelSidebar.serverMenu.settings': 'Server settings',
  'channelSidebar.serverMenu.invite': 'Create invite',
  'channelSidebar.serverMenu.createChannel': 'Create channel',
  'channelSidebar.serverMenu.createCategory': 'Create category',
  'channelSidebar.serverMenu.deleteServer': 'Delete server',
  'channelSidebar.serverMenu.leaveServer': 'Leave server',
  'channelSidebar.toolbar.channels': 'Channels',
  'channelSidebar.toolbar.addChannel': 'Add channel',
  'channelSidebar.toolbar.addCategory': 'Add category',
  'channelSidebar.voice.connected': 'Connected',
  'channelSidebar.preview.moveTextChannel': 'Move text channel',
  'channelSidebar.preview.moveVoiceChannel': 'Move voice channel',
  'channelSidebar.preview.moveCategory': 'Move category',
  'channelSidebar.reorderFailed': 'The channel order could not be saved.',
  'channelSidebar.pending.kicker': 'Channels',
  'channelSidebar.pending.body': 'This dialog is not available yet.',
} satisfies NamespaceMessages<`channelSidebar.${string}`>;
