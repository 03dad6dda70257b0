// Attachments of channel messages: upload sessions that point at the local
// bucket, the attachment records a send makes from uploaded objects, and
// short-lived access addresses.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { readableChannel, writableChannel } from '../access/routeGuards.js';
import type { AttachmentRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { ChannelRecord } from '../records/state.js';
import { newId } from '../records/state.js';
import {
  accessUrlLifetimeMs,
  bucketName,
  bucketOf,
  keySegmentOf,
  maxAttachmentBytes,
  objectUrl,
  policyOf,
  sessionLifetimeMs,
  sign,
  signedObjectUrl,
  storagePath,
  type UploadGrant,
} from '../storage/objectStore.js';

const maxAttachmentsPerMessage = 5;
const mediaType = /^[a-z0-9][a-z0-9!#$&^_.+-]*\/[a-z0-9][a-z0-9!#$&^_.+-]*$/i;

/** The service's own address, the base of every URL it stores. */
export function originOf(ctx: RequestContext): string {
  return ctx.core.origin;
}

function invalid(message: string): ApiError {
  return new ApiError(400, 'attachments.request_invalid', message);
}

interface UploadRequest {
  fileName: string;
  contentType: string;
  size: number;
}

/** The file an upload session is asked for, checked against a size limit. */
export function uploadRequestOf(value: unknown, maxBytes: number, tooLarge: () => ApiError): UploadRequest {
  const body = bodyObject(value);
  const fileName = typeof body.fileName === 'string' ? body.fileName.trim() : '';
  if (!fileName || fileName.length > 255) throw invalid('A file needs a name of at most 255 characters.');
  const size = body.size;
  if (typeof size !== 'number' || !Number.isInteger(size) || size < 1) throw invalid('The file size must be at least one byte.');
  if (size > maxBytes) throw tooLarge();
  const contentType = typeof body.contentType === 'string' ? body.contentType.trim().toLowerCase() : '';
  if (!mediaType.test(contentType)) throw invalid('The content type is not a media type.');
  return { fileName, contentType, size };
}

/** Records the grant and answers with the presigned POST form that uploads it. */
export function presignedSession(ctx: RequestContext, grant: UploadGrant) {
  bucketOf(ctx.core.state).grants.set(grant.objectKey, grant);
  const now = ctx.core.clock.nowMs();
  const policy = policyOf(grant, now + sessionLifetimeMs);
  const stamp = new Date(now).toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z');
  const origin = originOf(ctx);
  return {
    uploadUrl: `${origin}${storagePath}`,
    // In the order a presigned POST form wants them; the file goes last.
    fields: {
      key: grant.objectKey,
      'Content-Type': grant.contentType,
      'x-amz-algorithm': 'AWS4-HMAC-SHA256',
      'x-amz-credential': `local/${stamp.slice(0, 8)}/local/s3/aws4_request`,
      'x-amz-date': stamp,
      bucket: bucketName,
      policy,
      'x-amz-signature': sign(ctx.core.settings.signingSecret, policy),
    },
    objectKey: grant.objectKey,
    publicUrl: objectUrl(origin, grant.objectKey),
  };
}

/** The same grant-and-form step, under the name the server media routes use. */
export const uploadSessionAnswer = presignedSession;

const createUploadSession: Handler = (ctx) => {
  const channel = writableChannel(ctx);
  const file = uploadRequestOf(
    ctx.body,
    maxAttachmentBytes,
    () => new ApiError(400, 'attachments.file_too_large', 'A file may be at most 25 MB.', { maxSizeBytes: maxAttachmentBytes }),
  );
  return ok(
    presignedSession(ctx, {
      objectKey: `attachments/${channel.id}/${newId()}/${keySegmentOf(file.fileName)}`,
      channelId: channel.id,
      uploaderId: me(ctx).id,
      fileName: file.fileName,
      contentType: file.contentType,
      maxSize: file.size,
    }),
  );
};

/**
 * The attachments a send names, made from objects this user stored for this
 * channel. Anything else is refused, so nobody attaches someone else's file.
 */
export function attachmentsOf(ctx: RequestContext, channel: ChannelRecord, value: unknown): AttachmentRecord[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw invalid('attachments must be a list.');
  if (value.length > maxAttachmentsPerMessage) throw invalid(`A message has at most ${maxAttachmentsPerMessage} attachments.`);
  const bucket = bucketOf(ctx.core.state);
  const userId = me(ctx).id;
  const seen = new Set<string>();
  return value.map((entry) => {
    const item = bodyObject(entry);
    const key = typeof item.objectKey === 'string' ? item.objectKey : '';
    const object = bucket.objects.get(key);
    if (!object || object.channelId !== channel.id || object.uploaderId !== userId || seen.has(key)) {
      throw new ApiError(400, 'messages.attachment_not_found', 'An attachment was not uploaded.');
    }
    seen.add(key);
    const named = typeof item.fileName === 'string' ? item.fileName.trim() : '';
    return {
      id: newId(),
      fileName: named.slice(0, 255) || object.fileName,
      url: objectUrl(originOf(ctx), key),
      contentType: object.contentType,
      sizeBytes: object.bytes.length,
      isImage: object.contentType.startsWith('image/'),
    };
  });
}

const accessUrl: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const message = socialOf(ctx.core.state).messages.get(ctx.params.messageId ?? '');
  const attachment = message && !message.isDeleted && message.channelId === channel.id
    ? message.attachments.find((entry) => entry.id === ctx.params.attachmentId)
    : undefined;
  if (!attachment) throw new ApiError(404, 'attachments.not_found', 'The attachment could not be found.');
  const key = decodeURIComponent(new URL(attachment.url).pathname.slice(storagePath.length + 1));
  const expiresAt = ctx.core.clock.nowMs() + accessUrlLifetimeMs;
  return ok({ url: signedObjectUrl(originOf(ctx), key, ctx.core.settings.signingSecret, expiresAt) });
};

export const attachmentHandlers: Record<string, Handler> = {
  'POST /api/channels/{channelId}/messages/attachments/upload-session': createUploadSession,
  'GET /api/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url': accessUrl,
};
