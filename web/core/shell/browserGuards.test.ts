// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installBrowserGuards } from './browserGuards';

let remove: () => void = () => {};

beforeEach(() => {
  remove = installBrowserGuards();
});
afterEach(() => {
  remove();
  document.body.innerHTML = '';
});

function press(init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent('keydown', { cancelable: true, bubbles: true, ...init });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('installBrowserGuards', () => {
  it.each([
    [{ key: 'r', ctrlKey: true }, true],
    [{ key: 'R', metaKey: true }, true],
    [{ key: 'F5' }, true],
    [{ key: 'F12' }, true],
    [{ key: 'i', metaKey: true, altKey: true }, true],
    [{ key: 'I', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'J', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'u', ctrlKey: true }, true],
    [{ key: 'c', ctrlKey: true }, false],
    [{ key: 'R', shiftKey: true }, false],
    [{ key: 'i', ctrlKey: true }, false],
    [{ key: 'Enter' }, false],
  ])('%o is cancelled: %s', (init, cancelled) => {
    expect(press(init)).toBe(cancelled);
  });

  it('cancels the context menu except in editable fields', () => {
    document.body.innerHTML = '<p>text</p><input /><textarea></textarea><div contenteditable="true">edit</div>';
    const open = (element: Element) => {
      const event = new MouseEvent('contextmenu', { cancelable: true, bubbles: true });
      element.dispatchEvent(event);
      return !event.defaultPrevented;
    };
    const [text, input, area, editable] = ['p', 'input', 'textarea', 'div'].map((tag) => document.querySelector(tag)!);
    // jsdom has no layout, so contenteditable is not reflected in isContentEditable.
    Object.defineProperty(editable, 'isContentEditable', { value: true });
    expect([open(text!), open(input!), open(area!), open(editable!)]).toEqual([false, true, true, true]);
  });
});
