// The private note about one person, as the member popout and the profile
// dialog edit it: loaded when a person is shown, saved trimmed on blur and
// before every close. The person shown can change while a load or a save is
// under way; an answer only ever lands in the editor of the person it is for.
import type { UserNote } from '../core/records';

/** The longest note the editors accept. */
export const noteMaxLength = 512;

/** Who the editor shows: the opening request. A new object is a new opening. */
export interface NoteTarget {
  readonly userId: string;
}

export interface NoteEditorView {
  draft: string;
  savedNote: string;
  loading: boolean;
  /** A save for the person shown is under way. */
  saving: boolean;
}

interface NoteEditorDeps {
  saveNote: (userId: string, content: string) => Promise<UserNote>;
  /** Tells the user a save failed (a toast). */
  onSaveFailed: () => void;
}

const noteText = (note: UserNote | null | undefined) => note?.content ?? '';

interface SaveInFlight {
  target: NoteTarget;
  done: Promise<void>;
}

export class NoteEditor {
  private target: NoteTarget | null = null;
  private inFlight: SaveInFlight | null = null;
  private view: NoteEditorView = { draft: '', savedNote: '', loading: false, saving: false };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: NoteEditorDeps) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getView = (): NoteEditorView => this.view;

  /** The person now shown, or null once closed. Empties the texts; a person's note starts loading. */
  show(target: NoteTarget | null): void {
    if (target === this.target) return;
    this.target = target;
    this.update({ draft: '', savedNote: '', loading: target !== null });
  }

  /** The load's answer for `target`, or null when it failed (the note then reads as empty). */
  loaded(target: NoteTarget, note: UserNote | null): void {
    if (target !== this.target) return;
    const text = noteText(note);
    this.update({ draft: text, savedNote: text, loading: false });
  }

  edit(text: string): void {
    // Until the stored note is known, an edit could only overwrite it unseen.
    if (!this.target || this.view.loading) return;
    this.update({ draft: text.slice(0, noteMaxLength) });
  }

  /**
   * Saves a changed draft of the person shown. One save at a time: a call while
   * one runs waits for it, then saves whatever is still unsaved (an edit made
   * meanwhile, or the note of a person shown since).
   */
  async flush(): Promise<void> {
    while (this.inFlight) await this.inFlight.done;
    const target = this.target;
    const { draft, savedNote, loading } = this.view;
    if (!target || loading || draft === savedNote) return;
    const done = this.save(target, draft);
    this.inFlight = { target, done };
    this.update({});
    try {
      await done;
    } finally {
      this.inFlight = null;
      this.update({});
    }
  }

  private async save(target: NoteTarget, sent: string): Promise<void> {
    try {
      const stored = noteText(await this.deps.saveNote(target.userId, sent.trim()));
      if (target !== this.target) return;
      // Text typed while the save ran stays in the field, still unsaved.
      this.update({ savedNote: stored, draft: this.view.draft === sent ? stored : this.view.draft });
    } catch {
      this.deps.onSaveFailed();
      if (target === this.target) this.update({ draft: this.view.savedNote });
    }
  }

  private update(changes: Partial<NoteEditorView>): void {
    const saving = this.inFlight !== null && this.inFlight.target === this.target;
    this.view = { ...this.view, ...changes, saving };
    for (const listener of this.listeners) listener();
  }
}
