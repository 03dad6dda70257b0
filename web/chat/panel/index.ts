// The channel panel and the pieces of it other screens show.
export { ChatPanel, type ChatPanelProps } from './ChatPanel';
export { ConnectionBanner } from './ConnectionBanner';
export { TypingIndicator, typingText, type TypingIndicatorProps } from './TypingIndicator';
export { chatPermissionsOf, type ChatPermissions } from './chatPermissions';
