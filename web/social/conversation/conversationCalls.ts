// The call, join and leave buttons of the conversation panel. The other
// members are rung only once the user is in the call: a join that failed has
// shown its own toast and must not ring anyone.
import { getApiErrorMessage, translate } from '../../core/i18n';
import {
  joinConversationVoice,
  leaveConversationVoice,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
} from '../../core/services';
import { toast, useVoiceStore } from '../../core/stores';

function isInConversationCall(conversationId: string): boolean {
  const voice = useVoiceStore.getState();
  return voice.activeScope === 'conversation' && voice.activeConversationId === conversationId;
}

export async function joinConversationCall(conversationId: string): Promise<void> {
  try {
    await joinConversationVoice(conversationId);
    await refreshConversationVoiceParticipants(conversationId);
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.voiceJoinFailed'));
  }
}

export async function leaveConversationCall(): Promise<void> {
  try {
    await leaveConversationVoice();
  } catch {
    toast.error(translate('social.conversationCenter.voiceLeaveFailed'));
  }
}

export async function startConversationCall(conversationId: string, isGroup: boolean): Promise<void> {
  try {
    if (!isInConversationCall(conversationId)) await joinConversationVoice(conversationId);
    if (!isInConversationCall(conversationId)) return;
    await pingConversationVoice(conversationId);
    await refreshConversationVoiceParticipants(conversationId);
    toast.success(translate(isGroup ? 'social.conversationCenter.groupCallSent' : 'social.conversationCenter.directCallSent'));
  } catch (error) {
    toast.error(getApiErrorMessage(error, 'social.callNotificationFailed'));
  }
}
