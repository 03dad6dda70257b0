import type { NamespaceMessages } from '../../types';

// What the hub's event handlers show themselves.
export const signalr = {
  'signalr.voiceMoveFailed': 'The voice channel could not be changed.',
  'signalr.voicePingDefaultLabel': 'voice chat',
  'signalr.voicePingInvite': '{actor} is inviting you to voice chat for {label}',
} satisfies NamespaceMessages<`signalr.${string}`>;
