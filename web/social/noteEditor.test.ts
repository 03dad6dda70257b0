import { describe, expect, it, vi } from 'vitest';
import type { UserNote } from '../core/records';
import { NoteEditor, type NoteTarget } from './noteEditor';
import { deferred } from './test/fixtures';

/** An editor whose saves wait until the test answers them, in order. */
function setup() {
  const saves: Array<{ userId: string; content: string; answer: ReturnType<typeof deferred<UserNote>> }> = [];
  const onSaveFailed = vi.fn();
  const editor = new NoteEditor({
    saveNote: (userId, content) => {
      const answer = deferred<UserNote>();
      saves.push({ userId, content, answer });
      return answer.promise;
    },
    onSaveFailed,
  });
  const open = (userId: string, content: string | null = 'saved text'): NoteTarget => {
    const target = { userId };
    editor.show(target);
    editor.loaded(target, { content });
    return target;
  };
  return { editor, saves, onSaveFailed, open };
}

describe('note editor', () => {
  it('makes no request when the draft equals the saved text, blanks included', async () => {
    const { editor, saves, open } = setup();
    open('ana', ' padded ');
    await editor.flush();
    editor.edit(' padded x');
    editor.edit(' padded ');
    await editor.flush();
    expect(saves).toEqual([]);
  });

  it('saves the draft trimmed and then shows what the service stored', async () => {
    const { editor, saves, open } = setup();
    open('ana');
    editor.edit('  new text \n');
    const flushed = editor.flush();
    expect(editor.getView().saving).toBe(true);
    expect(saves.map(({ userId, content }) => [userId, content])).toEqual([['ana', 'new text']]);
    saves[0]!.answer.resolve({ content: 'new text' });
    await flushed;
    expect(editor.getView()).toEqual({ draft: 'new text', savedNote: 'new text', loading: false, saving: false });
  });

  it.each([
    ['a missing content', {}],
    ['a null content', { content: null }],
  ])('reads %s in an answer as empty text', async (_name, note) => {
    const { editor, saves, open } = setup();
    open('ana');
    editor.edit('');
    const flushed = editor.flush();
    saves[0]!.answer.resolve(note);
    await flushed;
    expect(editor.getView()).toMatchObject({ draft: '', savedNote: '' });
  });

  it('tells the user and puts the saved text back when a save fails', async () => {
    const { editor, saves, onSaveFailed, open } = setup();
    open('ana');
    editor.edit('lost edit');
    const flushed = editor.flush();
    saves[0]!.answer.reject(new Error('offline'));
    await flushed;
    expect(onSaveFailed).toHaveBeenCalledTimes(1);
    expect(editor.getView()).toMatchObject({ draft: 'saved text', savedNote: 'saved text', saving: false });
  });

  it('keeps one save in flight: a second flush waits for it and sends nothing more when nothing changed', async () => {
    const { editor, saves, open } = setup();
    open('ana');
    editor.edit('once');
    const first = editor.flush();
    const second = editor.flush();
    let secondDone = false;
    void second.then(() => (secondDone = true));
    await Promise.resolve();
    expect(secondDone).toBe(false);
    saves[0]!.answer.resolve({ content: 'once' });
    await Promise.all([first, second]);
    expect(saves).toHaveLength(1);
  });

  it('keeps text typed while a save runs, and the next flush saves it', async () => {
    const { editor, saves, open } = setup();
    open('ana');
    editor.edit('first');
    const first = editor.flush();
    editor.edit('first and more');
    const second = editor.flush();
    saves[0]!.answer.resolve({ content: 'first' });
    await first;
    expect(editor.getView()).toMatchObject({ draft: 'first and more', savedNote: 'first' });
    await vi.waitFor(() => expect(saves).toHaveLength(2));
    expect(saves[1]!.content).toBe('first and more');
    saves[1]!.answer.resolve({ content: 'first and more' });
    await second;
    expect(editor.getView()).toMatchObject({ draft: 'first and more', savedNote: 'first and more' });
  });

  it('neither edits nor saves before the stored note has loaded', async () => {
    const { editor, saves } = setup();
    const target = { userId: 'ana' };
    editor.show(target);
    editor.edit('typed too early');
    await editor.flush();
    expect(saves).toEqual([]);
    expect(editor.getView()).toMatchObject({ draft: '', loading: true });
    editor.loaded(target, null);
    expect(editor.getView()).toMatchObject({ draft: '', savedNote: '', loading: false });
  });

  it('cuts a draft at 512 characters', () => {
    const { editor, open } = setup();
    open('ana');
    editor.edit('x'.repeat(600));
    expect(editor.getView().draft).toHaveLength(512);
  });

  describe('when the person shown changes under a pending answer', () => {
    // The regression: Ana's save answered after the editor moved on to Ben, and
    // Ana's text landed in Ben's field, where the next save wrote it into Ben's note.
    it('leaves the new person\u2019s texts alone when the old person\u2019s save answers late', async () => {
      const { editor, saves, open } = setup();
      open('ana', 'about ana');
      editor.edit('about ana, edited');
      const closing = editor.flush();
      open('ben', 'about ben');
      expect(editor.getView().saving).toBe(false);
      saves[0]!.answer.resolve({ content: 'about ana, edited' });
      await closing;
      expect(editor.getView()).toEqual({ draft: 'about ben', savedNote: 'about ben', loading: false, saving: false });
      await editor.flush();
      expect(saves).toHaveLength(1);
    });

    it('does not put the old person\u2019s text back into the new person\u2019s field when that save fails', async () => {
      const { editor, saves, onSaveFailed, open } = setup();
      open('ana', 'about ana');
      editor.edit('changed');
      const closing = editor.flush();
      open('ben', 'about ben');
      editor.edit('about ben, edited');
      saves[0]!.answer.reject(new Error('offline'));
      await closing;
      expect(onSaveFailed).toHaveBeenCalledTimes(1);
      expect(editor.getView()).toMatchObject({ draft: 'about ben, edited', savedNote: 'about ben' });
    });

    it('saves the new person\u2019s edit after the old save, not instead of it', async () => {
      const { editor, saves, open } = setup();
      open('ana', 'about ana');
      editor.edit('changed');
      const closing = editor.flush();
      open('ben', '');
      editor.edit('about ben');
      const second = editor.flush();
      saves[0]!.answer.resolve({ content: 'changed' });
      await closing;
      await vi.waitFor(() => expect(saves).toHaveLength(2));
      expect(saves.map(({ userId, content }) => [userId, content])).toEqual([
        ['ana', 'changed'],
        ['ben', 'about ben'],
      ]);
      saves[1]!.answer.resolve({ content: 'about ben' });
      await second;
      expect(editor.getView()).toMatchObject({ draft: 'about ben', savedNote: 'about ben' });
    });

    it('drops a load answer for a person no longer shown', () => {
      const { editor } = setup();
      const ana = { userId: 'ana' };
      editor.show(ana);
      const ben = { userId: 'ben' };
      editor.show(ben);
      editor.loaded(ana, { content: 'about ana' });
      expect(editor.getView()).toMatchObject({ draft: '', loading: true });
      editor.loaded(ben, { content: 'about ben' });
      expect(editor.getView()).toMatchObject({ draft: 'about ben', loading: false });
    });
  });
});
