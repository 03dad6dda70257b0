import type { DictionaryKey } from '../core/i18n';
import { useI18n } from '../core/i18n';
import { noteMaxLength, type NoteEditor, type NoteEditorView } from './noteEditor';

interface NoteFieldProps {
  editor: NoteEditor;
  view: NoteEditorView;
  /** The class of the text area; its counter takes the same name with "-meta". */
  className: string;
  label: string;
  placeholderKey: DictionaryKey;
  loadingKey: DictionaryKey;
  savingKey: DictionaryKey;
}

/** The note's text area and its counter; leaving the field saves the note. */
export function NoteField({ editor, view, className, label, placeholderKey, loadingKey, savingKey }: NoteFieldProps) {
  const { t } = useI18n();
  return (
    <>
      <textarea
        className={className}
        aria-label={label}
        value={view.draft}
        maxLength={noteMaxLength}
        readOnly={view.loading}
        placeholder={t(view.loading ? loadingKey : placeholderKey)}
        onChange={(event) => editor.edit(event.target.value)}
        onBlur={() => void editor.flush()}
      />
      <span className={`${className}-meta`} aria-live="polite">
        {view.saving ? t(savingKey) : `${view.draft.length}/${noteMaxLength}`}
      </span>
    </>
  );
}
