// What the conversation's composer shares with the channel's.
export { ComposerLinkPreview } from './ComposerLinkPreview';
export { conversationDraftPlace } from './draftStore';
export { useTypingSignal } from './useTypingSignal';
export { sendAnswered, sendFailed } from './unconfirmedSends';
export { useUnconfirmedSend } from './useUnconfirmedSend';
