import { useRealtimeStore } from '../../core/stores';
import type { TypingEntry } from '../../core/stores';
import { isConnected, realtimeState } from './hubState';

/** A typing entry stays this long after the last typing event of that user in that place. */
export const typingEntryLifetimeMs = 3_000;

const typingTimers = new Map<string, ReturnType<typeof setTimeout>>();

/** Shows an incoming typing entry until 3,000 ms after the last typing event of that user in that place. */
export function trackTyping(placeId: string, entry: TypingEntry): void {
  useRealtimeStore.getState().setTyping(placeId, entry);
  const key = `${placeId}:${entry.userId}`;
  const previous = typingTimers.get(key);
  if (previous !== undefined) clearTimeout(previous);
  typingTimers.set(
    key,
    setTimeout(() => {
      typingTimers.delete(key);
      useRealtimeStore.getState().clearTyping(placeId, entry.userId);
    }, typingEntryLifetimeMs),
  );
}

/** Tells the channel the user is typing; nothing while not connected. Callers throttle. */
export async function sendTyping(channelId: string): Promise<void> {
  const connection = realtimeState.connection;
  if (!isConnected(connection)) return;
  await connection.invoke('StartTyping', channelId);
}

export async function sendConversationTyping(conversationId: string): Promise<void> {
  const connection = realtimeState.connection;
  if (!isConnected(connection)) return;
  await connection.invoke('StartConversationTyping', conversationId);
}
