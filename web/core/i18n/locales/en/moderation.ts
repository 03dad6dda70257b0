import type { NamespaceMessages } from '../../types';

// What the viewer does to another member: their volume for the viewer, and the
// moderators' voice actions.
export const moderation = {
  'moderation.audio.volume': 'User volume',
  'moderation.audio.volumeAria': 'Volume of this user for you',
  'moderation.audio.localMute': 'Mute for me',
  'moderation.menu.serverMute': 'Mute on server',
  'moderation.menu.moveTo': 'Move to',
  'moderation.menu.moveHint': 'Choose the voice channel to move {name} to.',
  'moderation.menu.disconnect': 'Disconnect from voice',
  'moderation.moveMemberFailed': 'The member could not be moved to that voice channel.',
  'moderation.disconnectMemberFailed': 'The member could not be disconnected from voice.',
  'moderation.memberMuteUpdateFailed': 'The server mute state could not be updated.',
} satisfies NamespaceMessages<`moderation.${string}`>;
