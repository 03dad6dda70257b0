import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ModalFrame } from './ModalFrame';

function Stacked({ onOuterClose, onInnerClose }: { onOuterClose: () => void; onInnerClose: () => void }) {
  const [inner, setInner] = useState(false);
  return (
    <>
      <button type="button">page</button>
      <ModalFrame surface="report-dialog" title="Outer" onClose={onOuterClose}>
        <button type="button" onClick={() => setInner(true)}>
          open inner
        </button>
        <button type="button">outer last</button>
      </ModalFrame>
      {inner ? (
        <ModalFrame
          surface="link-confirmation"
          title="Inner"
          onClose={() => {
            onInnerClose();
            setInner(false);
          }}
        >
          <button type="button">inner only</button>
        </ModalFrame>
      ) : null}
    </>
  );
}

describe('the modal frame', () => {
  it('takes focus, keeps Tab inside, closes only the topmost on Escape and gives focus back', () => {
    const onOuterClose = vi.fn();
    const onInnerClose = vi.fn();
    render(<Stacked onOuterClose={onOuterClose} onInnerClose={onInnerClose} />);
    const opener = screen.getByRole('button', { name: 'open inner' });
    expect(document.activeElement).toBe(opener);

    fireEvent.keyDown(window, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'outer last' }));
    fireEvent.keyDown(window, { key: 'Tab' });
    expect(document.activeElement).toBe(opener);
    fireEvent.keyDown(window, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'outer last' }));

    opener.focus();
    fireEvent.click(opener);
    const inner = screen.getByRole('button', { name: 'inner only' });
    expect(document.activeElement).toBe(inner);
    fireEvent.keyDown(window, { key: 'Tab' });
    expect(document.activeElement).toBe(inner);
    // Focus pushed onto the page behind comes back into the top dialog.
    screen.getByRole('button', { name: 'page' }).focus();
    expect(document.activeElement).toBe(inner);

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onInnerClose).toHaveBeenCalledTimes(1);
    expect(onOuterClose).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Inner' })).toBeNull();
    expect(document.activeElement).toBe(opener);

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onOuterClose).toHaveBeenCalledTimes(1);
  });

  it('ignores Escape and the backdrop while it may not close, and an Escape a field used itself', () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <ModalFrame surface="report-dialog" title="Busy" closable={false} onClose={onClose}>
        <input aria-label="field" onKeyDown={(event) => event.key === 'Escape' && event.preventDefault()} />
      </ModalFrame>,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    rerender(
      <ModalFrame surface="report-dialog" title="Busy" onClose={onClose}>
        <input aria-label="field" onKeyDown={(event) => event.key === 'Escape' && event.preventDefault()} />
      </ModalFrame>,
    );
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'field' }), { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
