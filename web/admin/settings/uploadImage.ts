// The upload of one picked image: an upload session from the service, the
// presigned POST into storage (through the shell in the desktop app, from the
// page in a browser), then the step that puts the stored object to use.
import { uploadToPresignedPost } from '../../core/bridge';
import type { UploadSession } from '../../core/records';
import type { UploadRequest } from '../../core/api';

interface ImageUploadSteps<T> {
  createSession: (request: UploadRequest) => Promise<UploadSession>;
  finish: (objectKey: string) => Promise<T>;
}

/** A failed storage step; its own text is not shown, the caller's fallback is. */
export class StorageUploadError extends Error {
  constructor(override readonly cause: unknown) {
    super('storage upload failed');
  }
}

export async function uploadImage<T>(file: File, steps: ImageUploadSteps<T>): Promise<T> {
  const session = await steps.createSession({ fileName: file.name, contentType: file.type, size: file.size });
  try {
    await uploadToPresignedPost(session, file);
  } catch (error) {
    throw new StorageUploadError(error);
  }
  return steps.finish(session.objectKey);
}

/** The first picked file, and the input emptied so that picking the same file again is a change too. */
export function takePickedFile(input: HTMLInputElement): File | null {
  const file = input.files?.[0] ?? null;
  input.value = '';
  return file;
}
