// The voice engine: what screens and the hub call. Importing this module (the
// boot does) binds the core's late-bound voice operations to these, flushes
// queued leaves and preloads the sounds.
import { routes, sendAndRead } from '../core/api';
import { translate } from '../core/i18n';
import { readVoiceJoinResponse } from '../core/records';
import { bindServices } from '../core/services';
import { pingConversationVoice, refreshConversationVoiceParticipants } from './conversationVoice';
import { initPendingVoiceLeaves } from './leaveQueue';
import { followMicrophoneSettings } from './microphone';
import { followOutputDevice } from './outputDevice';
import { followPlaybackSettings } from './playback';
import { registerPushToTalk } from './pushToTalk';
import { readVoiceResume } from './resume';
import { joinVoiceRoom, leaveActiveVoiceSession, syncServerVoiceMuteState } from './session';
import { preloadVoiceSound } from './sounds';

export { pingConversationVoice, refreshConversationVoiceParticipants } from './conversationVoice';
export { handlePushToTalk, toggleMute } from './microphone';
export { registerPushToTalk, resetPushToTalkShortcut, syncPushToTalkRegistration } from './pushToTalk';
export { readVoiceResume, type VoiceResumeEntry } from './resume';
export { captureShortcut, formatShortcutLabel, toAcceleratorKey, type CapturedKey, type ShortcutCapture } from './shortcutCapture';
export {
  isScreenShareSupported,
  restartScreenShare,
  screenShareContentHint,
  screenShareFrameRateOptions,
  screenShareResolutionOptions,
  startScreenShare,
  stopScreenShare,
} from './screenShare';
export { avatarColorFor } from './avatarColor';
export { leaveActiveVoiceSession, syncServerVoiceMuteState, toggleDeafen, type LeaveOptions } from './session';
// The voice screens.
export { ProfileCard, type ProfileCardProps } from './ProfileCard';
export { ScreenShareModal, type ScreenShareModalProps } from './ScreenShareModal';
export { ScreenShareView, type ScreenShareViewProps } from './ScreenShareView';
export { VoiceStage, type VoiceStageProps } from './VoiceStage';

export function joinVoiceChannel(channelId: string): Promise<void> {
  return joinVoiceRoom(
    { scope: 'channel', roomId: channelId },
    () => sendAndRead(readVoiceJoinResponse, routes.voice.joinChannel, { channelId }),
    translate('voice.service.channelJoinFailed'),
  );
}

export function joinConversationVoice(conversationId: string): Promise<void> {
  return joinVoiceRoom(
    { scope: 'conversation', roomId: conversationId },
    () => sendAndRead(readVoiceJoinResponse, routes.voice.joinConversation, { conversationId }),
    translate('voice.service.conversationJoinFailed'),
  );
}

export function leaveVoiceChannel(): Promise<void> {
  return leaveActiveVoiceSession();
}

export function leaveConversationVoice(): Promise<void> {
  return leaveActiveVoiceSession();
}

bindServices({
  joinVoiceChannel,
  joinConversationVoice,
  leaveVoiceChannel,
  syncServerVoiceMuteState,
  refreshConversationVoiceParticipants,
  readVoiceResume,
  registerPushToTalk,
  pingConversationVoice,
  leaveConversationVoice,
});
initPendingVoiceLeaves();
followPlaybackSettings();
followMicrophoneSettings();
followOutputDevice();
preloadVoiceSound('join');
preloadVoiceSound('leave');
