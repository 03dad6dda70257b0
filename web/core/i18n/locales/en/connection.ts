import type { NamespaceMessages } from '../../types';

// The banner shown while the realtime connection is down.
export const connection = {
  'connection.reconnectingTitle': 'Reconnecting',
  'connection.reconnectingBody': 'The live session is being restored. Rooms, messages, and presence data are loading back in.',
  'connection.disconnectedTitle': 'Connection lost',
  'connection.disconnectedBody': 'Messages and realtime presence are paused. Automatic retries are still running, or you can reconnect now.',
  'connection.reconnect': 'Reconnect',
  'connection.connecting': 'Connecting...',
} satisfies NamespaceMessages<`connection.${string}`>;
