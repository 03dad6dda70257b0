import type { UploadSession } from '../upload';
import { id, noted, optional, record, RecordMismatch, text, type Reader } from './shape';

/** A presigned form's fields: all texts, or the form post would carry something else. */
const formFields: Reader<Record<string, string>> = noted(
  (value, path) => {
    const fit = typeof value === 'object' && value !== null && !Array.isArray(value) && Object.values(value).every((field) => typeof field === 'string');
    if (!fit) throw new RecordMismatch(path, 'form fields');
    return { ...(value as Record<string, string>) };
  },
  { sample: { key: 'uploads/a' } },
);

/** An upload session needs every field: a form that cannot be read cannot be posted. */
export const readUploadSession: Reader<UploadSession> = record<UploadSession>({
  uploadUrl: text,
  fields: formFields,
  objectKey: id,
  publicUrl: optional(text),
});

/** The answer of an access-address request. */
export const readAccessUrl: Reader<{ url: string }> = record<{ url: string }>({ url: id });
