// What a waiting file may be, and how files are named and sized on screen.
import { translate } from '../../core/i18n';

export const maxAttachmentsPerMessage = 5;
/** 25 MiB, inclusive. */
export const maxAttachmentSizeBytes = 26_214_400;

/** Why a file is refused; the toast says the same whatever the reason. */
type FileRefusal = 'blank-name' | 'empty' | 'too-large' | 'no-room';

/** Splits a selection into what fits and how many were refused, given the free places. */
export function sortChosenFiles(files: readonly File[], freePlaces: number): { accepted: File[]; refused: number } {
  const accepted: File[] = [];
  let room = Math.max(0, freePlaces);
  let refused = 0;
  for (const file of files) {
    if (refusalOf(file, room) !== null) {
      refused += 1;
      continue;
    }
    accepted.push(file);
    room -= 1;
  }
  return { accepted, refused };
}

function refusalOf(file: Pick<File, 'name' | 'size'>, freePlaces: number): FileRefusal | null {
  if (file.name.trim() === '') return 'blank-name';
  if (file.size <= 0) return 'empty';
  if (file.size > maxAttachmentSizeBytes) return 'too-large';
  if (freePlaces <= 0) return 'no-room';
  return null;
}

/** The refusal toast. */
export function refusedFilesText(count: number): string {
  return translate('chat.filesRefused', { count });
}

const typesByExtension: Record<string, string> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  webp: 'image/webp',
  gif: 'image/gif',
  pdf: 'application/pdf',
};

/** The file's own media type, else one guessed from its name's ending. */
export function inferContentType(file: Pick<File, 'name' | 'type'>): string {
  if (file.type) return file.type;
  const dot = file.name.lastIndexOf('.');
  if (dot < 0) return 'application/octet-stream';
  return typesByExtension[file.name.slice(dot + 1).toLowerCase()] ?? 'application/octet-stream';
}

export function isImageFile(file: Pick<File, 'type'>): boolean {
  return file.type.startsWith('image/');
}

/** "1023 B", "1.0 KB", "25.0 MB": always a "." and nothing above MB. */
export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
