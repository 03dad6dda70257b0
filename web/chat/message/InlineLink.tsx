// A link in message text. It has no address the browser could follow on its
// own (no middle-click, "open in new window" or drag-out): click, middle click
// and Enter all go through the confirmation.
import type { KeyboardEvent, MouseEvent } from 'react';
import { labelText } from '../../core/format';
import { requestExternalLinkOpen } from '../../core/shell/externalLinks';

interface InlineLinkProps {
  url: string;
  text: string;
  className?: string;
}

export function InlineLink({ url, text, className = 'message-inline-link' }: InlineLinkProps) {
  // The text is an address: nothing in it may hide or reorder a part, here or in the confirmation.
  const shown = labelText(text, 'address');
  const open = (event: MouseEvent | KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    requestExternalLinkOpen(url, { title: shown });
  };
  return (
    <a
      className={className}
      role="link"
      tabIndex={0}
      title={labelText(url, 'address')}
      data-url={url}
      onClick={open}
      onAuxClick={(event) => {
        if (event.button === 1) open(event);
      }}
      onMouseDown={(event) => {
        // Keeps the middle button from starting the browser's auto-scroll.
        if (event.button === 1) event.preventDefault();
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter') open(event);
      }}
    >
      <bdi>{shown}</bdi>
    </a>
  );
}
