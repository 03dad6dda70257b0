// Private notes: what one user wrote about another (themselves included). Only
// the writer ever reads a note back. Kept on the State object, so a reset
// forgets them with everything else.
import type { State } from './state.js';

/** The longest note the editors accept, after trimming. */
export const maxNoteLength = 512;

declare module './state.js' {
  interface State {
    /** `${writerId}:${subjectId}` → the note's text; empty notes are not kept. */
    userNotes?: Map<string, string>;
  }
}

function notesOf(state: State): Map<string, string> {
  state.userNotes ??= new Map();
  return state.userNotes;
}

const noteKey = (writerId: string, subjectId: string) => `${writerId}:${subjectId}`;

export function readNote(state: State, writerId: string, subjectId: string): string | null {
  return notesOf(state).get(noteKey(writerId, subjectId)) ?? null;
}

/** Stores the note (an empty text removes it) and gives back what is stored. */
export function writeNote(state: State, writerId: string, subjectId: string, content: string): string {
  const notes = notesOf(state);
  if (content) notes.set(noteKey(writerId, subjectId), content);
  else notes.delete(noteKey(writerId, subjectId));
  return content;
}
