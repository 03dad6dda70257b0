import type { NamespaceMessages } from '../../types';

// The people under the sidebar's voice channels, their menu and their drag.
export const channelSidebarVoice = {
  'channelSidebar.voice.dragToMove': 'Drag to move to another voice channel',
  'channelSidebar.voice.streamOpen': 'Watch the stream',
  'channelSidebar.voice.streamClose': 'Hide the stream',
  'channelSidebar.voice.liveBadge': 'LIVE',
  'channelSidebar.voice.serverMuted': 'Muted on the server',
  'channelSidebar.voice.micOff': 'Microphone off',
  'channelSidebar.voice.selfDeafened': 'Sound off',
  'channelSidebar.voice.localMutedTitle': 'Muted only for you',
  'channelSidebar.voice.openProfile': 'Open profile',
  'channelSidebar.voice.inviteToServer': 'Invite to server',
  'channelSidebar.voice.inviteHint': 'Choose one of the servers where you have permission. The invite is sent to {name} as a 24-hour direct message.',
  'channelSidebar.voice.localMuted': '{name} is now muted only for you',
  'channelSidebar.voice.localUnmuted': 'Local mute was removed for {name}',
  'channelSidebar.preview.voiceDrop': 'Drop on a voice channel to move',
} satisfies NamespaceMessages<`channelSidebar.${string}`>;
