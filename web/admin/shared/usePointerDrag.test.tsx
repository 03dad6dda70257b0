import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePointerDrag, type PointerDragOptions } from './usePointerDrag';

function Row({ options, onClick }: { options: PointerDragOptions<string>; onClick: () => void }) {
  const drag = usePointerDrag<string>(options);
  return (
    <div>
      <button
        type="button"
        onPointerDown={(event) => drag.press(event, 'row-a')}
        onClick={(event) => {
          if (drag.swallowClick(event)) return;
          onClick();
        }}
      >
        row
      </button>
      <span data-testid="dragging">{drag.dragging ?? 'none'}</span>
      <span data-testid="pointer">{drag.pointer ? `${drag.pointer.x},${drag.pointer.y}` : ''}</span>
    </div>
  );
}

function setup(overrides: Partial<PointerDragOptions<string>> = {}) {
  const onDrop = vi.fn();
  const onCancel = vi.fn();
  const onStart = vi.fn();
  const onClick = vi.fn();
  const options = { bodyClass: 'is-test-dragging', onDrop, onCancel, onStart, ...overrides };
  const view = render(<Row options={options} onClick={onClick} />);
  const row = screen.getByRole('button', { name: 'row' });
  const press = (x = 100, y = 100, button = 0) => fireEvent.pointerDown(row, { button, clientX: x, clientY: y, pointerType: 'mouse' });
  const move = (x: number, y: number, buttons = 1) => fireEvent.pointerMove(window, { clientX: x, clientY: y, buttons });
  const release = (x: number, y: number) => {
    fireEvent.pointerUp(window, { clientX: x, clientY: y });
    fireEvent.mouseUp(window, { clientX: x, clientY: y });
    fireEvent.click(row);
  };
  return { ...view, row, press, move, release, onDrop, onCancel, onStart, onClick };
}

const dragging = () => screen.getByTestId('dragging').textContent;

afterEach(() => {
  vi.useRealTimers();
  document.body.className = '';
});

describe('usePointerDrag', () => {
  it('keeps a 5-pixel wobble a click', () => {
    const { press, move, release, onClick, onDrop, onStart } = setup();
    press();
    move(103, 104); // exactly 5 away
    expect(dragging()).toBe('none');
    release(103, 104);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(onStart).not.toHaveBeenCalled();
    expect(onDrop).not.toHaveBeenCalled();
    expect(document.body.classList.contains('is-test-dragging')).toBe(false);
  });

  it('starts at 6 pixels, drops on release and swallows exactly one click', () => {
    vi.useFakeTimers();
    const { press, move, release, row, onClick, onDrop, onStart } = setup();
    press();
    move(106, 100);
    expect(dragging()).toBe('row-a');
    expect(onStart).toHaveBeenCalledWith('row-a');
    expect(document.body.classList.contains('is-test-dragging')).toBe(true);
    move(150, 160);
    expect(screen.getByTestId('pointer').textContent).toBe('150,160');

    release(150, 160);
    // The second release event of the pair finds nothing to do.
    expect(onDrop).toHaveBeenCalledTimes(1);
    expect(onDrop).toHaveBeenCalledWith('row-a', { x: 150, y: 160 });
    expect(onClick).not.toHaveBeenCalled();
    expect(dragging()).toBe('none');
    expect(document.body.classList.contains('is-test-dragging')).toBe(false);

    fireEvent.click(row);
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it('forgets the swallow once the release has passed, even without a click', () => {
    vi.useFakeTimers();
    const { press, move, row, onClick } = setup();
    press();
    move(120, 100);
    fireEvent.pointerUp(window, { clientX: 120, clientY: 100 });
    act(() => vi.runAllTimers());
    fireEvent.click(row);
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it('swallows clicks while the drag runs', () => {
    const { press, move, row, onClick } = setup();
    press();
    move(120, 100);
    fireEvent.click(row);
    expect(onClick).not.toHaveBeenCalled();
  });

  it('ends a drag whose release the page never saw, without a drop', () => {
    const { press, move, onDrop, onCancel } = setup();
    press();
    move(120, 100);
    move(130, 100, 0);
    expect(dragging()).toBe('none');
    expect(onCancel).toHaveBeenCalledWith('row-a');
    expect(onDrop).not.toHaveBeenCalled();
    expect(document.body.classList.contains('is-test-dragging')).toBe(false);
  });

  it.each([
    ['a window blur', () => fireEvent.blur(window)],
    ['a pointer cancel', () => fireEvent.pointerCancel(window)],
  ])('cancels on %s', (_name, cancel) => {
    const { press, move, onDrop, onCancel } = setup();
    press();
    move(120, 100);
    cancel();
    expect(dragging()).toBe('none');
    expect(onCancel).toHaveBeenCalledTimes(1);
    // Nothing listens any more.
    fireEvent.pointerUp(window, { clientX: 1, clientY: 1 });
    expect(onDrop).not.toHaveBeenCalled();
  });

  it('ignores the secondary button and presses while disabled', () => {
    const first = setup();
    first.press(100, 100, 2);
    first.move(200, 100);
    expect(dragging()).toBe('none');
    first.unmount();

    const second = setup({ disabled: true });
    second.press();
    second.move(200, 100);
    expect(dragging()).toBe('none');
  });

  it('takes the body class and the window listeners away on unmount', () => {
    const { press, move, unmount, onDrop, onCancel } = setup();
    press();
    move(120, 100);
    expect(document.body.classList.contains('is-test-dragging')).toBe(true);
    unmount();
    expect(document.body.classList.contains('is-test-dragging')).toBe(false);
    fireEvent.pointerUp(window, { clientX: 1, clientY: 1 });
    fireEvent.blur(window);
    expect(onDrop).not.toHaveBeenCalled();
    expect(onCancel).not.toHaveBeenCalled();
  });
});
