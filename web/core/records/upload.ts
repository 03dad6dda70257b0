/** Answer of every upload-session request: a presigned POST form of the object storage. */
export interface UploadSession {
  /** Where the form is posted. */
  uploadUrl: string;
  /** Text fields posted before the file, in order. */
  fields: Record<string, string>;
  /** Names the stored object; sent back to finish the upload or to attach the file. */
  objectKey: string;
  publicUrl?: string;
}
