// The composer and what another place's composer can share with it.
export { ComposerLinkPreview } from './ComposerLinkPreview';
export { MessageComposer, type MessageComposerProps } from './MessageComposer';
export { SlashCommandPopover, type SlashCommandPopoverProps } from './SlashCommandPopover';
export {
  findSlashCommandQuery,
  formatCommandSyntax,
  insertCommand,
  parseSlashCommand,
  slashSuggestions,
  type ParsedSlashCommand,
  type SlashCommandQuery,
} from './slashCommands';
export { replyBarText, replyPreviewText } from './replyPreview';
export { channelDraftPlace, conversationDraftPlace, storedDraft, useComposerDraftStore, type ComposerDraftState } from './draftStore';
export { useTypingSignal } from './useTypingSignal';
export { sendAnswered, sendFailed } from './unconfirmedSends';
export { useUnconfirmedSend } from './useUnconfirmedSend';
