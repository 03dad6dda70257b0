// What the rest of the client uses of the voice screens.
export { ProfileCard, type ProfileCardProps } from './ProfileCard';
export { ScreenShareModal, type ScreenShareModalProps } from './ScreenShareModal';
export { ScreenShareView, type ScreenShareViewProps } from './ScreenShareView';
export { VoiceStage, type VoiceStageProps } from './VoiceStage';
