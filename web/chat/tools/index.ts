export { PinsPanel, type PinsPanelProps } from './PinsPanel';
export { PinnedMessageItem, type PinnedMessageItemProps } from './PinnedMessageItem';
export { MessageSearchPanel, type MessageSearchPanelProps } from './MessageSearchPanel';
export { MessageSearchResultItem, type MessageSearchResultItemProps } from './MessageSearchResultItem';
export { ReportMessageModal, reportReasonMaxLength, type ReportMessageModalProps } from './ReportMessageModal';
export { normalizeSearchResponse, type SearchPage, type SearchResult } from './searchResponse';
export { sendReport } from './reportSequence';
