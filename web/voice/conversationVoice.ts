// Conversation calls seen from outside the room: ringing the other members and
// who is in a call.
import { routes, send, sendForNothing } from '../core/api';
import type { VoiceParticipantEntry } from '../core/records';
import { useVoiceStore } from '../core/stores';
import { toInitialVoiceParticipant } from './participants';

/** Rings the conversation's other members; a failure reaches the caller. */
export async function pingConversationVoice(conversationId: string): Promise<void> {
  await sendForNothing(routes.voice.pingConversation, { conversationId });
}

/** Reloads who is in the conversation's call; on any failure the list becomes empty. */
export async function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  let participants: ReturnType<typeof toInitialVoiceParticipant>[] = [];
  try {
    const answer = await send<VoiceParticipantEntry[]>(routes.voice.getConversationParticipants, { conversationId });
    participants = (Array.isArray(answer) ? answer : []).map(toInitialVoiceParticipant);
  } catch {
    participants = [];
  }
  useVoiceStore.getState().setConversationParticipantsSnapshot([conversationId], { [conversationId]: participants });
}
