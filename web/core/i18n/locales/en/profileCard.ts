import type { NamespaceMessages } from '../../types';

// Names and tooltips of the own profile card in the bottom rail; voice.ts
// spreads them into the voice namespace.
export const profileCardTexts = {
  'voice.card.openProfile': 'Open profile',
  'voice.card.muteMicrophone': 'Mute microphone',
  'voice.card.unmuteMicrophone': 'Unmute microphone',
  'voice.card.deafen': 'Turn sound off',
  'voice.card.undeafen': 'Turn sound on',
  'voice.card.leaveVoice': 'Leave voice channel',
  'voice.card.profile': 'Profile',
  'voice.card.screenShare': 'Screen share',
  'voice.card.shareSettings': 'Open stream settings',
  'voice.card.shareStart': 'Start screen share',
  'voice.card.shareDenied': 'You may not stream in this channel',
  'voice.card.shareStop': 'End stream',
  'voice.card.settings': 'Settings',
  'voice.card.saving': 'Saving...',
  'voice.card.signOut': 'Sign out',
  'voice.card.ping': 'Ping',
  'voice.card.pingOffline': 'Ping • no connection',
  'voice.card.pingConnecting': 'Ping • connecting',
  'voice.card.pingLatency': 'Ping • {ms} ms',
  'voice.card.voiceServer': 'Voice server',
  'voice.card.voiceCall': 'Voice chat',
  'voice.card.voiceIdle': 'Voice server • not connected',
  'voice.card.voiceConnecting': 'Voice server • connecting',
  'voice.card.quality.excellent': '{label} • excellent',
  'voice.card.quality.good': '{label} • good',
  'voice.card.quality.poor': '{label} • poor',
  'voice.card.quality.lost': '{label} • connection lost',
  'voice.card.quality.measuring': '{label} • measuring',
} satisfies NamespaceMessages<`voice.${string}`>;
