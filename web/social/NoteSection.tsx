import type { DictionaryKey } from '../core/i18n';
import { useI18n } from '../core/i18n';
import { noteMaxLength, type NoteEditor, type NoteEditorView } from './noteEditor';

export interface NoteTexts {
  label: DictionaryKey;
  hint: DictionaryKey;
  placeholder: DictionaryKey;
  loading: DictionaryKey;
  saving: DictionaryKey;
}

interface NoteSectionProps {
  editor: NoteEditor;
  view: NoteEditorView;
  /** The class prefix of the screen: `${prefix}-section-head`, `${prefix}-note`, `${prefix}-note-meta`… */
  prefix: string;
  /** The section element's own class. */
  className: string;
  texts: NoteTexts;
}

/** The private note: its heading, the text area and the counter. Leaving the field saves the note. */
export function NoteSection({ editor, view, prefix, className, texts }: NoteSectionProps) {
  const { t } = useI18n();
  return (
    <section className={className}>
      <div className={`${prefix}-section-head`}>
        <span className={`${prefix}-section-label`}>{t(texts.label)}</span>
        <span className={`${prefix}-section-hint`}>{t(texts.hint)}</span>
      </div>
      <textarea
        className={`${prefix}-note`}
        aria-label={t(texts.label)}
        value={view.draft}
        maxLength={noteMaxLength}
        readOnly={view.loading}
        placeholder={t(view.loading ? texts.loading : texts.placeholder)}
        onChange={(event) => editor.edit(event.target.value)}
        onBlur={() => void editor.flush()}
      />
      <span className={`${prefix}-note-meta`} aria-live="polite">
        {view.saving ? t(texts.saving) : `${view.draft.length}/${noteMaxLength}`}
      </span>
    </section>
  );
}
