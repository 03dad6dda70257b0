// What jsdom cannot lay out for the message list's window: the stream's view
// height, each row's height and the content height, which follows where the
// window marks the end of its content. Scrolls write `scrollTop` (clamped like a
// browser's) and report a scroll event, as the browser does.
import { fireEvent } from '@testing-library/react';

interface ListLayout {
  viewportHeight: number;
  rowHeight: number;
  scrollTop: number;
  /** The content height: where the window marks the end of its content. */
  readonly scrollHeight: number;
  /** The largest `scrollTop`: the view at the very bottom. */
  readonly bottom: number;
}

const streamOf = (element: Element) => element.classList.contains('message-stream');

function sizerHeight(stream: Element): number {
  // The channel list marks the end of its content with a marker it moves; the conversation list sizes its sizer.
  const extent = stream.querySelector<HTMLElement>('.message-stream-extent');
  if (extent) return Number(/translateY\((-?[\d.]+)px\)/.exec(extent.style.transform)?.[1] ?? 0);
  const sizer = stream.querySelector<HTMLElement>('.message-stream-sizer');
  return sizer ? Number.parseFloat(sizer.style.height) || 0 : 0;
}

/** Installs the layout on HTMLElement's prototype; call the answer's `restore` after the test. */
export function installListLayout(initial: { viewportHeight?: number; rowHeight?: number } = {}): ListLayout & { restore(): void } {
  const saved = ['clientHeight', 'scrollHeight', 'scrollTop', 'offsetHeight'].map(
    (name) => [name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name)] as const,
  );
  const savedScrollTo = HTMLElement.prototype.scrollTo;
  let stream: HTMLElement | null = null;
  const remember = (element: HTMLElement) => {
    stream = element;
  };
  const layout = {
    viewportHeight: initial.viewportHeight ?? 600,
    rowHeight: initial.rowHeight ?? 40,
    scrollTop: 0,
    get scrollHeight() {
      return Math.max(stream ? sizerHeight(stream) : 0, layout.viewportHeight);
    },
    get bottom() {
      return layout.scrollHeight - layout.viewportHeight;
    },
    restore() {
      for (const [name, descriptor] of saved) {
        if (descriptor) Object.defineProperty(HTMLElement.prototype, name, descriptor);
        else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
      }
      HTMLElement.prototype.scrollTo = savedScrollTo;
    },
  };
  const clamp = (value: number) => Math.max(0, Math.min(value, layout.bottom));
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return streamOf(this) ? layout.viewportHeight : 0;
    },
  });
  Object.defineProperty(HTMLElement.prototype, 'scrollHeight', {
    configurable: true,
    get(this: HTMLElement) {
      if (!streamOf(this)) return 0;
      remember(this);
      return layout.scrollHeight;
    },
  });
  Object.defineProperty(HTMLElement.prototype, 'scrollTop', {
    configurable: true,
    get(this: HTMLElement) {
      return streamOf(this) ? layout.scrollTop : 0;
    },
    set(this: HTMLElement, value: number) {
      if (!streamOf(this)) return;
      remember(this);
      layout.scrollTop = clamp(value);
    },
  });
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains('message-slot') ? layout.rowHeight : 0;
    },
  });
  HTMLElement.prototype.scrollTo = function (this: HTMLElement, options?: ScrollToOptions | number) {
    if (typeof options !== 'object' || options.top === undefined || !streamOf(this)) return;
    remember(this);
    const before = layout.scrollTop;
    layout.scrollTop = clamp(options.top);
    if (layout.scrollTop !== before) fireEvent.scroll(this);
  } as HTMLElement['scrollTo'];
  return layout;
}

/** The user scrolls the stream to `scrollTop`. */
export function scrollStreamTo(scrollTop: number): void {
  const stream = document.querySelector<HTMLElement>('.message-stream');
  if (!stream) throw new Error('no message stream');
  stream.scrollTop = scrollTop;
  fireEvent.scroll(stream);
}

/** Where the window put a mounted row: its offset from the top of the content (set by the list, or by the window itself). */
export function rowStart(messageId: string): number | null {
  const row = document.querySelector(`.message-row[data-message-id="${messageId}"]`);
  const slot = row?.closest<HTMLElement>('.message-slot');
  const match = slot?.style.transform.match(/translate(?:Y\(|3d\(0(?:px)?, )(-?[\d.]+)px/);
  return match ? Number(match[1]) : null;
}
