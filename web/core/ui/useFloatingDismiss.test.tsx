import { fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useFloatingDismiss, type FloatingDismissOptions } from './useFloatingDismiss';
import { useSubmenu } from './useSubmenu';

function Menu({ open, onDismiss, ...rest }: { open: boolean } & Omit<FloatingDismissOptions, 'ref' | 'surface'>) {
  const ref = useRef<HTMLDivElement>(null);
  useFloatingDismiss(open, { surface: 'member-menu', ref, onDismiss, ...rest });
  return (
    <div>
      <div ref={ref}>
        <button type="button">inside</button>
      </div>
      <button type="button">outside</button>
    </div>
  );
}

describe('useFloatingDismiss', () => {
  it.each<[string, () => void, Partial<Omit<FloatingDismissOptions, 'surface'>>, boolean]>([
    ['a press outside', () => fireEvent.mouseDown(screen.getByText('outside')), {}, true],
    ['a press inside', () => fireEvent.mouseDown(screen.getByText('inside')), {}, false],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' }), {}, true],
    ['another key', () => fireEvent.keyDown(window, { key: 'a' }), {}, false],
    ['a resize', () => fireEvent(window, new Event('resize')), {}, true],
    ['a blur where asked', () => fireEvent.blur(window), { closeOnBlur: true }, true],
    ['a blur elsewhere', () => fireEvent.blur(window), {}, false],
    ['a scroll anywhere where asked', () => fireEvent.scroll(screen.getByText('inside')), { closeOnScroll: true }, true],
    ['a scroll elsewhere', () => fireEvent.scroll(screen.getByText('inside')), {}, false],
    ['a scroll inside when only outside counts', () => fireEvent.scroll(screen.getByText('inside')), { closeOnScroll: 'outside' }, false],
    ['a scroll outside when only outside counts', () => fireEvent.scroll(screen.getByText('outside')), { closeOnScroll: 'outside' }, true],
    ['a scroll of the page when only outside counts', () => fireEvent.scroll(window), { closeOnScroll: 'outside' }, true],
  ])('%s', (_name, act, options, dismissed) => {
    const onDismiss = vi.fn();
    render(<Menu open onDismiss={onDismiss} {...options} />);
    act();
    expect(onDismiss).toHaveBeenCalledTimes(dismissed ? 1 : 0);
  });

  it('listens only while open', () => {
    const onDismiss = vi.fn();
    const { rerender } = render(<Menu open onDismiss={onDismiss} closeOnBlur />);
    rerender(<Menu open={false} onDismiss={onDismiss} closeOnBlur />);
    fireEvent.mouseDown(screen.getByText('outside'));
    fireEvent.blur(window);
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it('takes focus and moves with the arrows over enabled items, into a submenu and back, leaving a slider its own keys', () => {
    const onDismiss = vi.fn();
    function RolesSubmenu() {
      const submenu = useSubmenu();
      return (
        <div {...submenu.container}>
          <button type="button" {...submenu.trigger}>
            roles
          </button>
          <div {...submenu.menu} hidden={!submenu.open}>
            <button type="button" role="menuitemcheckbox">
              inner
            </button>
          </div>
        </div>
      );
    }
    function RoleMenu() {
      const ref = useRef<HTMLDivElement>(null);
      useFloatingDismiss(true, { surface: 'member-menu', ref, onDismiss });
      return (
        <div ref={ref} role="menu">
          <button type="button" role="menuitem">
            first
          </button>
          <button type="button" role="menuitem" disabled>
            disabled
          </button>
          <RolesSubmenu />
          <input type="range" aria-label="volume" />
          <button type="button" role="menuitem">
            last
          </button>
        </div>
      );
    }
    render(<RoleMenu />);
    const focusedText = () => document.activeElement?.textContent ?? document.activeElement?.getAttribute('aria-label');
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    expect(focusedText()).toBe('first');
    press('ArrowDown');
    expect(focusedText()).toBe('roles');
    // Focus on the item opens nothing.
    expect(screen.getByRole('menuitem', { name: 'roles' })).toHaveAttribute('aria-expanded', 'false');
    press('ArrowRight');
    expect(focusedText()).toBe('inner');
    press('ArrowDown');
    expect(focusedText()).toBe('inner');
    press('ArrowLeft');
    expect(focusedText()).toBe('roles');
    // Escape in the submenu closes it alone and gives focus back to its item.
    press('ArrowRight');
    expect(focusedText()).toBe('inner');
    expect(screen.getByRole('menuitem', { name: 'roles' })).toHaveAttribute('aria-expanded', 'true');
    press('Escape');
    expect(focusedText()).toBe('roles');
    expect(screen.getByRole('menuitem', { name: 'roles' })).toHaveAttribute('aria-expanded', 'false');
    expect(onDismiss).not.toHaveBeenCalled();
    press('ArrowDown');
    expect(focusedText()).toBe('last');
    press('ArrowDown');
    expect(focusedText()).toBe('first');
    press('End');
    expect(focusedText()).toBe('last');
    screen.getByRole('slider', { name: 'volume' }).focus();
    press('ArrowDown');
    expect(document.activeElement).toBe(screen.getByRole('slider', { name: 'volume' }));
  });

  it('passes an item that holds a field to the field, whose up and down go on through the menu', () => {
    function VolumeMenu() {
      const ref = useRef<HTMLDivElement>(null);
      useFloatingDismiss(true, { surface: 'member-menu', ref, onDismiss: vi.fn() });
      return (
        <div ref={ref} role="menu">
          <button type="button" role="menuitem">
            block
          </button>
          <div role="menuitem">
            <input type="range" aria-label="volume" />
          </div>
          <button type="button" role="menuitemcheckbox">
            mute
          </button>
        </div>
      );
    }
    render(<VolumeMenu />);
    const slider = screen.getByRole('slider', { name: 'volume' });
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    press('ArrowDown');
    expect(document.activeElement).toBe(slider);
    press('ArrowRight');
    expect(document.activeElement).toBe(slider);
    press('ArrowDown');
    expect(document.activeElement).toBe(screen.getByRole('menuitemcheckbox', { name: 'mute' }));
    press('ArrowUp');
    expect(document.activeElement).toBe(slider);
    press('ArrowUp');
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'block' }));
  });
});
