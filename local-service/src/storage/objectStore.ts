// The attachment bucket of the local service: upload sessions signed like a
// presigned POST policy, and the objects stored through them. It lives beside
// the state object, so a reset starts with an empty bucket.
import { createHmac, timingSafeEqual } from 'node:crypto';
import { ApiError } from '../http.js';
import type { State } from '../records/state.js';

export const storagePath = '/storage/attachments';
export const maxAttachmentBytes = 26_214_400;
export const maxAvatarBytes = 8 * 1024 * 1024;
export const sessionLifetimeMs = 15 * 60 * 1000;
export const accessUrlLifetimeMs = 5 * 60 * 1000;
export const bucketName = 'quorvel-local-attachments';

/** What an upload session allows: one object, of one type, up to a size. */
export interface UploadGrant {
  objectKey: string;
  /** The channel an attachment is for; empty for an avatar. */
  channelId: string;
  uploaderId: string;
  fileName: string;
  contentType: string;
  maxSize: number;
}

export interface StoredObject extends UploadGrant {
  bytes: Buffer;
}

interface Bucket {
  grants: Map<string, UploadGrant>;
  objects: Map<string, StoredObject>;
}

const buckets = new WeakMap<State, Bucket>();

export function bucketOf(state: State): Bucket {
  let bucket = buckets.get(state);
  if (!bucket) {
    bucket = { grants: new Map(), objects: new Map() };
    buckets.set(state, bucket);
  }
  return bucket;
}

export function sign(secret: string, text: string): string {
  return createHmac('sha256', `storage:${secret}`).update(text).digest('hex');
}

export function signatureMatches(secret: string, text: string, signature: string): boolean {
  const expected = Buffer.from(sign(secret, text));
  const given = Buffer.from(signature);
  return given.length === expected.length && timingSafeEqual(given, expected);
}

/** A policy document as presigned POST forms carry it (base64 JSON). */
export function policyOf(grant: UploadGrant, expiresAtMs: number): string {
  const document = {
    expiration: new Date(expiresAtMs).toISOString(),
    conditions: [
      { bucket: bucketName },
      { key: grant.objectKey },
      { 'Content-Type': grant.contentType },
      ['content-length-range', 1, grant.maxSize],
    ],
  };
  return Buffer.from(JSON.stringify(document)).toString('base64');
}

/** The object's address, each key segment escaped. */
export function objectUrl(origin: string, objectKey: string): string {
  return `${origin}${storagePath}/${objectKey.split('/').map(encodeURIComponent).join('/')}`;
}

/** A short-lived address that proves it came from the service. */
export function signedObjectUrl(origin: string, objectKey: string, secret: string, expiresAtMs: number): string {
  const expires = String(Math.floor(expiresAtMs / 1000));
  return `${objectUrl(origin, objectKey)}?expires=${expires}&signature=${sign(secret, `${objectKey}\n${expires}`)}`;
}

const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

/**
 * A name safe as a key segment: no separators, no control characters. A name
 * that is no Unicode text (a lone surrogate) cannot become an address at all.
 */
export function keySegmentOf(fileName: string): string {
  if (loneSurrogate.test(fileName)) {
    throw new ApiError(400, 'messages.attachment_file_name_invalid', 'A file name must be valid Unicode text.');
  }
  const cleaned = fileName.replace(/[\u0000-\u001f\u007f/\\?#%"<>]+/g, '_').trim();
  return cleaned.slice(-120) || 'file';
}
