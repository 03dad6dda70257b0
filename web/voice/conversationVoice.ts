// Conversation calls seen from outside the room: ringing the other members and
// who is in a call.
import { routes, sendAndRead, sendForNothing } from '../core/api';
import { readVoiceParticipantList } from '../core/records';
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
    const answer = await sendAndRead(readVoiceParticipantList, routes.voice.getConversationParticipants, { conversationId });
    participants = answer.map(toInitialVoiceParticipant);
  } catch {
    participants = [];
  }
  useVoiceStore.getState().setConversationParticipantsSnapshot([conversationId], { [conversationId]: participants });
}
