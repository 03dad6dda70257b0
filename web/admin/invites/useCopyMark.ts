// Copying a code or link to the clipboard, and the "copied" mark of the button
// pressed. Each press clears the mark 2 s later only if it is still that
// button's: another press moves it at once, and pressing the same button again
// does not stretch the first press's time.
import { useCallback, useEffect, useRef, useState } from 'react';

const copiedMarkMs = 2_000;

/** Hands the text to the clipboard without waiting; a refusal (no permission, no focus) is only logged. */
function writeToClipboard(text: string): void {
  try {
    void navigator.clipboard.writeText(text).catch((error: unknown) => console.warn('[admin] copying to the clipboard failed', error));
  } catch (error) {
    console.warn('[admin] the clipboard is not available', error);
  }
}

interface CopyMark {
  /** The button that carries the mark, or null. */
  copied: string | null;
  copy: (mark: string, text: string) => void;
  /** Takes the mark off at once (a new invite is on the way). */
  reset: () => void;
}

export function useCopyMark(): CopyMark {
  const [copied, setCopied] = useState<string | null>(null);
  const current = useRef<string | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const copy = useCallback((mark: string, text: string) => {
    writeToClipboard(text);
    current.current = mark;
    setCopied(mark);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      if (current.current !== mark) return;
      current.current = null;
      setCopied(null);
    }, copiedMarkMs);
    timers.current.add(timer);
  }, []);

  const reset = useCallback(() => {
    current.current = null;
    setCopied(null);
  }, []);

  return { copied, copy, reset };
}
