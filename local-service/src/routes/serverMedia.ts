// Images a server keeps (its icon, its banner, its emojis): upload sessions
// into the local bucket that allow one image of a few types and a size, and
// taking the stored object when the upload is finished.
import type { RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject } from '../http.js';
import { newId } from '../records/state.js';
import { bucketOf, keySegmentOf, objectUrl, type StoredObject, type UploadGrant } from '../storage/objectStore.js';
import { originOf, uploadSessionAnswer } from './attachments.js';

export interface ImageRule {
  /** Ties the upload to what it is for, e.g. "server-icon:<id>"; never a channel id. */
  scope: string;
  keyPrefix: string;
  types: readonly string[];
  maxBytes: number;
  /** The error code of a refused file. */
  invalidCode: string;
}

const typeByExtension: Record<string, string> = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp', gif: 'image/gif' };

/** The media type the browser gave, or the one the name's extension says when it gave none. */
function contentTypeOf(given: unknown, fileName: string): string {
  const type = typeof given === 'string' ? given.trim().toLowerCase() : '';
  if (type) return type;
  return typeByExtension[fileName.toLowerCase().split('.').pop() ?? ''] ?? '';
}

export function imageUploadSession(ctx: RequestContext, rule: ImageRule) {
  const body = bodyObject(ctx.body);
  const fileName = typeof body.fileName === 'string' ? body.fileName.trim() : '';
  const contentType = contentTypeOf(body.contentType, fileName);
  const size = body.size;
  const fits = typeof size === 'number' && Number.isInteger(size) && size >= 1 && size <= rule.maxBytes;
  if (!fileName || fileName.length > 255 || !rule.types.includes(contentType) || !fits) {
    throw new ApiError(400, rule.invalidCode, 'The image is not of an accepted type or size.', { maxSizeBytes: rule.maxBytes });
  }
  const grant: UploadGrant = {
    objectKey: `${rule.keyPrefix}/${newId()}/${keySegmentOf(fileName)}`,
    channelId: rule.scope,
    uploaderId: me(ctx).id,
    fileName,
    contentType,
    maxSize: size as number,
  };
  return uploadSessionAnswer(ctx, grant);
}

/** The object this user stored through a session of this rule; refused otherwise. */
export function uploadedImage(ctx: RequestContext, rule: ImageRule, objectKey: unknown): StoredObject & { url: string } {
  const key = typeof objectKey === 'string' ? objectKey : '';
  const object = bucketOf(ctx.core.state).objects.get(key);
  if (!object || object.channelId !== rule.scope || object.uploaderId !== me(ctx).id) {
    throw new ApiError(400, rule.invalidCode, 'The image was not uploaded.');
  }
  return { ...object, url: objectUrl(originOf(ctx), key) };
}
