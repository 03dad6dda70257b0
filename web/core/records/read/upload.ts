import type { UploadSession } from '../upload';
import { id, record, RecordMismatch, type Reader } from './shape';

/** A presigned form: its fields must all be texts, or the form post would carry something else. */
export const readUploadSession: Reader<UploadSession> = (value, path) => {
  const session = value as Partial<UploadSession> | null;
  const fields = session?.fields;
  const fit =
    typeof session?.uploadUrl === 'string' &&
    typeof session.objectKey === 'string' &&
    session.objectKey !== '' &&
    typeof fields === 'object' &&
    fields !== null &&
    Object.values(fields).every((field) => typeof field === 'string') &&
    (session.publicUrl === undefined || typeof session.publicUrl === 'string');
  if (!fit) throw new RecordMismatch(path, 'an upload session');
  return { uploadUrl: session.uploadUrl!, fields: { ...fields }, objectKey: session.objectKey!, ...(session.publicUrl ? { publicUrl: session.publicUrl } : {}) };
};

/** The answer of an access-address request. */
export const readAccessUrl: Reader<{ url: string }> = record<{ url: string }>({ url: id });
