// The files waiting to go with the next message of a channel: checked when
// chosen, with an object URL for images that is revoked whenever the file
// leaves the list or the owner goes away.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { toast } from '../../core/stores';
import { isImageFile, maxAttachmentsPerMessage, refusedFilesText, sortChosenFiles } from './fileRules';


export interface ComposerAttachment {
  id: string;
  file: File;
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: 'pending' | 'uploading' | 'uploaded' | 'error';
  error: string | null;
}

function revoke(attachment: ComposerAttachment): void {
  if (attachment.previewUrl) URL.revokeObjectURL(attachment.previewUrl);
}

export function useComposerAttachments() {
  const [attachments, setAttachments] = useState<ComposerAttachment[]>([]);
  // The list as last rendered plus what was added since: the count of free
  // places and the revocations must not wait for a render.
  const current = useRef<ComposerAttachment[]>([]);

  const commit = useCallback((next: ComposerAttachment[]) => {
    current.current = next;
    setAttachments(next);
  }, []);

  const addFiles = useCallback(
    (files: FileList | readonly File[] | null | undefined) => {
      const list = Array.from(files ?? []);
      if (list.length === 0) return;
      const { accepted, refused } = sortChosenFiles(list, maxAttachmentsPerMessage - current.current.length);
      if (accepted.length > 0) {
        const added = accepted.map<ComposerAttachment>((file) => ({
          id: crypto.randomUUID(),
          file,
          previewUrl: isImageFile(file) ? URL.createObjectURL(file) : null,
          objectKey: null,
          publicUrl: null,
          status: 'pending',
          error: null,
        }));
        commit([...current.current, ...added]);
      }
      if (refused > 0) toast.error(refusedFilesText(refused));
    },
    [commit],
  );

  const removeAttachment = useCallback(
    (id: string) => {
      const gone = current.current.find((entry) => entry.id === id);
      if (!gone) return;
      revoke(gone);
      commit(current.current.filter((entry) => entry !== gone));
    },
    [commit],
  );

  const clearAttachments = useCallback(() => {
    if (current.current.length === 0) return;
    current.current.forEach(revoke);
    commit([]);
  }, [commit]);

  const patchAttachment = useCallback(
    (id: string, changes: Partial<ComposerAttachment>) => {
      if (!current.current.some((entry) => entry.id === id)) return;
      commit(current.current.map((entry) => (entry.id === id ? { ...entry, ...changes } : entry)));
    },
    [commit],
  );

  useEffect(
    () => () => {
      current.current.forEach(revoke);
      current.current = [];
    },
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
