// Files of channel messages: choosing, uploading, showing, previewing, saving.
export { useComposerAttachments, type ComposerAttachment, type ComposerAttachments } from './useComposerAttachments';
export { formatFileSize, inferContentType, maxAttachmentSizeBytes, maxAttachmentsPerMessage, refusedFilesText } from './fileRules';
export { AttachmentUploadError, uploadAttachments, type UploadedAttachment } from './uploadAttachments';
export { ComposerAttachmentChips, type ComposerAttachmentChipsProps } from './ComposerAttachmentChips';
export { MessageAttachments, type MessageAttachmentsProps } from './MessageAttachments';
export { AttachmentImage, type AttachmentImageProps } from './AttachmentImage';
export { ImagePreviewModal, type ImagePreviewModalProps } from './ImagePreviewModal';
export { saveAttachment, type SaveOutcome } from './saveAttachment';
