// Uploads the waiting files of a send, in order: an upload session, then the
// presigned POST. Files stored by an earlier try keep their keys and go again
// only by name.
import { messageApi } from '../../core/api';
import { uploadToPresignedPost } from '../../core/bridge';
import { getApiErrorMessage } from '../../core/i18n';
import { inferContentType } from './fileRules';
import type { ComposerAttachment } from './useComposerAttachments';

interface UploadedAttachment {
  objectKey: string;
  fileName: string;
}

/** The first failed upload; the send stops there. */
export class AttachmentUploadError extends Error {
  constructor(override readonly cause: unknown) {
    super('attachment upload failed');
  }
}

export async function uploadAttachments(
  channelId: string,
  attachments: readonly ComposerAttachment[],
  patch: (id: string, changes: Partial<ComposerAttachment>) => void,
): Promise<UploadedAttachment[]> {
  const uploaded: UploadedAttachment[] = [];
  for (const attachment of attachments) {
    const { file } = attachment;
    if (attachment.objectKey) {
      uploaded.push({ objectKey: attachment.objectKey, fileName: file.name });
      continue;
    }
    patch(attachment.id, { status: 'uploading', error: null });
    try {
      const session = await messageApi.createAttachmentUploadSession(channelId, {
        fileName: file.name,
        contentType: inferContentType(file),
        size: file.size,
      });
      await uploadToPresignedPost(session, file);
      patch(attachment.id, { status: 'uploaded', objectKey: session.objectKey, publicUrl: session.publicUrl ?? null, error: null });
      uploaded.push({ objectKey: session.objectKey, fileName: file.name });
    } catch (error) {
      patch(attachment.id, { status: 'error', error: getApiErrorMessage(error, 'chat.uploadFailed') });
      throw new AttachmentUploadError(error);
    }
  }
  return uploaded;
}
