import { useState, useSyncExternalStore } from 'react';
import { userApi } from '../core/api';
import { translate, type DictionaryKey } from '../core/i18n';
import { toast } from '../core/stores';
import { NoteEditor, type NoteEditorView } from './noteEditor';

/** One note editor for the component's lifetime, with its texts and flags as state. */
export function useNoteEditor(saveFailedKey: DictionaryKey): { editor: NoteEditor; view: NoteEditorView } {
  const [editor] = useState(
    () =>
      new NoteEditor({
        saveNote: (userId, content) => userApi.saveNote(userId, content),
        onSaveFailed: () => toast.error(translate(saveFailedKey)),
      }),
  );
  const view = useSyncExternalStore(editor.subscribe, editor.getView);
  return { editor, view };
}
