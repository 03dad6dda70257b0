// Stands in for the composer's attachment list until attachments are built:
// it keeps the dropped files in order, up to five, with nothing uploaded.
import { useCallback, useMemo, useState } from 'react';

export const maxAttachmentsPerMessage = 5;

export interface ComposerAttachment {
  id: string;
  file: File;
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: 'pending' | 'uploading' | 'uploaded' | 'error';
  error: string | null;
}

export function useComposerAttachments() {
  const [attachments, setAttachments] = useState<ComposerAttachment[]>([]);

  const addFiles = useCallback((files: FileList | File[] | null | undefined) => {
    const list = Array.from(files ?? []);
    if (list.length === 0) return;
    setAttachments((current) => {
      const room = maxAttachmentsPerMessage - current.length;
      const added = list.slice(0, Math.max(0, room)).map<ComposerAttachment>((file) => ({
        id: crypto.randomUUID(),
        file,
        previewUrl: null,
        objectKey: null,
        publicUrl: null,
        status: 'pending',
        error: null,
      }));
      return added.length === 0 ? current : [...current, ...added];
    });
  }, []);

  const removeAttachment = useCallback((id: string) => setAttachments((current) => current.filter((entry) => entry.id !== id)), []);
  const clearAttachments = useCallback(() => setAttachments((current) => (current.length === 0 ? current : [])), []);
  const patchAttachment = useCallback(
    (id: string, changes: Partial<ComposerAttachment>) =>
      setAttachments((current) => current.map((entry) => (entry.id === id ? { ...entry, ...changes } : entry))),
    [],
  );

  return useMemo(
    () => ({
      attachments,
      addFiles,
      removeAttachment,
      clearAttachments,
      patchAttachment,
      hasAttachments: attachments.length > 0,
      canAddMoreAttachments: attachments.length < maxAttachmentsPerMessage,
    }),
    [attachments, addFiles, removeAttachment, clearAttachments, patchAttachment],
  );
}
