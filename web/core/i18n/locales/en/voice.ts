import type { NamespaceMessages } from '../../types';
import { profileCardTexts } from './profileCard';
import { voiceScreenTexts } from './voiceScreens';

export const voice = {
  ...voiceScreenTexts,
  ...profileCardTexts,
  'voice.service.channelJoinFailed': 'The voice channel could not be joined.',
  'voice.service.conversationJoinFailed': 'The voice chat could not be joined.',
  'voice.service.joinMicFailed':
    'You joined the voice channel, but the microphone could not be enabled. On Windows, check desktop app microphone access in system privacy settings.',
  'voice.service.joinNoSpeak': 'You joined the voice channel. You do not have permission to speak in this channel.',
  'voice.service.serverMutedStillListening': 'You are server-muted in this server. You can keep listening.',
  'voice.service.connectionLost': 'The voice connection was lost. Join again to keep talking.',
  'voice.service.serverMutedBlocked': 'You are server-muted in this server. You can listen, but you cannot turn on the microphone.',
  'voice.service.noSpeakPermission': 'You do not have permission to speak in this channel. You can remain in listen-only mode.',
} satisfies NamespaceMessages<`voice.${string}`>;
