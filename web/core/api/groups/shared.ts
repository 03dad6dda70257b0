/** Body of every upload-session request. */
export interface UploadRequest {
  fileName: string;
  contentType: string;
  size: number;
}

export interface ObjectKeyBody {
  objectKey: string;
}

/** Body of a report: the reason, or null for none. */
export interface ReportBody {
  reason: string | null;
}
