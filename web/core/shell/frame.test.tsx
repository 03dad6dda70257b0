import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast, useExternalLinkStore, useToastStore } from '../stores';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { DesktopTitlebar } from './DesktopTitlebar';
import { ExternalLinkModal, linkOpenWaitMs } from './ExternalLinkModal';
import { getLinkHost, requestExternalLinkOpen } from './externalLinks';
import { ToastStack } from './ToastStack';
import { LiveAnnouncer } from '../ui/announcer';

let shell: FakeShell | null = null;

async function flush() {
  await act(async () => {
    await settle(20);
  });
}

beforeEach(() => {
  useToastStore.setState({ toasts: [] });
  useExternalLinkStore.getState().clearPendingLink();
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('ToastStack', () => {
  it('shows each toast with its icon hidden from readers, reads it once by its kind and removes it on a click before its 4,000 ms', () => {
    vi.useFakeTimers();
    render(
      <>
        <ToastStack />
        <LiveAnnouncer />
      </>,
    );
    act(() => {
      toast.error('Broken');
      toast.success('Saved');
      toast.info('Note');
    });
    const cards = [...document.querySelectorAll('.toast-stack .toast-card')];
    expect(cards.map((card) => [card.className, card.querySelector('.toast-icon[aria-hidden="true"]')?.textContent])).toEqual([
      ['toast-card is-error', '!'],
      ['toast-card is-success', 'OK'],
      ['toast-card is-info', 'i'],
    ]);
    const said = (region: string) => [...document.querySelectorAll(`[${region}] p`)].map((line) => line.textContent);
    expect([said('data-live-alerts'), said('data-live-announcer')]).toEqual([['Broken'], ['Saved', 'Note']]);
    act(() => vi.advanceTimersByTime(1_000));
    fireEvent.click(screen.getByText('Broken', { selector: '.toast-message' }));
    expect(screen.queryByText('Broken', { selector: '.toast-message' })).toBeNull();
    act(() => vi.advanceTimersByTime(2_999));
    expect(document.querySelectorAll('.toast-card')).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1));
    // Each was read once, when it came.
    expect(document.querySelectorAll('.toast-card')).toHaveLength(0);
    expect([said('data-live-alerts'), said('data-live-announcer')]).toEqual([['Broken'], ['Saved', 'Note']]);
  });
});

describe('requestExternalLinkOpen', () => {
  it.each([
    ['https://www.Example.com/a?b=1', '  Docs  ', { title: 'Docs', host: 'example.com' }],
    ['http://example.org', '   ', { title: null, host: 'example.org' }],
  ])('queues %s for confirmation', (url, title, expected) => {
    requestExternalLinkOpen(url, { title });
    expect(useExternalLinkStore.getState().pendingLink).toEqual({ url, ...expected });
  });

  it.each(['javascript:alert(1)', 'ftp://files.test/x', 'quorvel://invite/abc', 'not a url', ''])('drops %s silently', (url) => {
    requestExternalLinkOpen(url);
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
  });

  it('reads no host from a text that is no address', () => {
    expect(getLinkHost('nope')).toBeNull();
    expect(getLinkHost('https://WWW.host.test')).toBe('host.test');
  });
});

describe('ExternalLinkModal', () => {
  const pending = (title: string | null, host: string | null) =>
    act(() => useExternalLinkStore.getState().requestLinkOpen({ title, url: 'https://example.com/page', host }));

  it.each([
    ['Docs', 'example.com', 'Docs'],
    [null, 'example.com', 'example.com'],
    [null, null, 'External link'],
  ])('titles a link with title %s and host %s as "%s"', (title, host, shown) => {
    render(<ExternalLinkModal />);
    pending(title, host);
    const dialog = screen.getByRole('dialog', { name: 'You are leaving Quorvel' });
    expect(dialog.querySelector('.external-link-modal-copy strong')?.textContent).toBe(shown);
    expect(dialog.querySelector('code')?.textContent).toBe('https://example.com/page');
  });

  it('opens the link through the shell only after the confirmation', async () => {
    shell = installFakeShell();
    render(<ExternalLinkModal />);
    pending(null, 'example.com');
    expect(shell.calls('open_external_url')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    await flush();
    expect(shell.calls('open_external_url').map((call) => call.args)).toEqual([{ url: 'https://example.com/page' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('cancels without opening, from the button or the backdrop', async () => {
    shell = installFakeShell();
    render(<ExternalLinkModal />);
    pending(null, 'example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    pending(null, 'example.com');
    fireEvent.click(screen.getByRole('dialog'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.click(document.querySelector('.external-link-backdrop') as HTMLElement);
    expect(screen.queryByRole('dialog')).toBeNull();
    await flush();
    expect(shell.calls('open_external_url')).toHaveLength(0);
  });

  it('keeps the dialog and shows a toast when opening fails; the backdrop is inert meanwhile', async () => {
    shell = installFakeShell();
    let refuse: (reason: unknown) => void = () => {};
    shell.handle('open_external_url', () => new Promise((_resolve, reject) => (refuse = reject)));
    render(
      <>
        <ExternalLinkModal />
        <ToastStack />
      </>,
    );
    pending(null, 'example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    await flush();
    expect(screen.getByRole('button', { name: 'Opening...' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
    fireEvent.click(document.querySelector('.external-link-backdrop') as HTMLElement);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await act(async () => refuse('Bağlantı açılamadı'));
    await flush();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(document.querySelector('.toast-stack')).toHaveTextContent('The link could not be opened.');
    expect(screen.getByRole('button', { name: 'Open link' })).toBeEnabled();
  });

  it('gives up on a shell that never answers: the failure toast, and the dialog can be closed again', async () => {
    vi.useFakeTimers();
    shell = installFakeShell();
    shell.handle('open_external_url', () => new Promise(() => {}));
    render(
      <>
        <ExternalLinkModal />
        <ToastStack />
      </>,
    );
    pending(null, 'example.com');
    fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(linkOpenWaitMs - 1);
    });
    expect(screen.getByRole('button', { name: 'Opening...' })).toBeDisabled();
    expect(document.querySelector('.toast-stack')).toHaveTextContent('');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(document.querySelector('.toast-stack')).toHaveTextContent('The link could not be opened.');
    expect(screen.getByRole('button', { name: 'Open link' })).toBeEnabled();
    fireEvent.click(document.querySelector('.external-link-backdrop') as HTMLElement);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('DesktopTitlebar', () => {
  it('shows only the mark and the name outside the desktop runtime', () => {
    render(<DesktopTitlebar />);
    expect(screen.getByText('Quorvel')).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
  });

  function setUp(maximized = false) {
    shell = installFakeShell();
    let state = maximized;
    shell.handle('plugin:window|is_maximized', () => state);
    shell.handle('plugin:window|toggle_maximize', () => {
      state = !state;
      return null;
    });
    render(<DesktopTitlebar />);
    return {
      shell,
      setMaximized: (value: boolean) => {
        state = value;
      },
      drag: document.querySelector('.desktop-titlebar-drag') as HTMLElement,
      brand: document.querySelector('.desktop-titlebar-brand') as HTMLElement,
    };
  }

  it.each([
    ['a click without movement', 0, 0, 0, 1, 0],
    ['a move of 3 px on both axes', 0, 3, 3, 1, 0],
    ['a move of 4 px along one axis', 0, 4, 0, 1, 1],
    ['a move of 4 px upwards', 0, 0, -4, 1, 1],
    ['the secondary button', 2, 10, 10, 2, 0],
    ['two buttons held', 0, 10, 10, 3, 0],
  ])('%s: window drags as expected', async (_name, button, dx, dy, buttons, drags) => {
    const { shell: fake, drag } = setUp();
    fireEvent.mouseDown(drag, { button, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(drag, { clientX: 100 + dx, clientY: 100 + dy, buttons });
    // The drag begins once; a further move of the same press does nothing more.
    fireEvent.mouseMove(drag, { clientX: 100 + dx, clientY: 100 + dy, buttons });
    fireEvent.mouseUp(drag);
    await flush();
    expect(fake.calls('plugin:window|start_dragging')).toHaveLength(drags);
  });

  it('forgets the press when the pointer leaves', async () => {
    const { shell: fake, drag } = setUp();
    fireEvent.mouseDown(drag, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.mouseLeave(drag);
    fireEvent.mouseMove(drag, { clientX: 20, clientY: 0, buttons: 1 });
    await flush();
    expect(fake.calls('plugin:window|start_dragging')).toHaveLength(0);
  });

  it('toggles maximise on a double click and follows resizes in the button', async () => {
    const { shell: fake, brand, setMaximized } = setUp();
    await flush();
    expect(screen.getByRole('button', { name: 'Maximize' })).toBeInTheDocument();
    fireEvent.doubleClick(brand);
    await flush();
    expect(fake.calls('plugin:window|toggle_maximize')).toHaveLength(1);
    const restore = screen.getByRole('button', { name: 'Restore' });
    expect(restore.querySelector('.is-restore')).not.toBeNull();

    setMaximized(false);
    act(() => {
      fake.emit('window://resized', { width: 800, height: 600 }, { window: 'main' });
    });
    await flush();
    expect(screen.getByRole('button', { name: 'Maximize' }).querySelector('.is-maximize')).not.toBeNull();

    fake.fail('plugin:window|is_maximized');
    act(() => {
      fake.emit('window://resized', { width: 900, height: 600 }, { window: 'main' });
    });
    await flush();
    expect(screen.getByRole('button', { name: 'Maximize' })).toBeInTheDocument();
  });

  it('minimises and closes through the window commands', async () => {
    const { shell: fake } = setUp();
    fireEvent.click(screen.getByRole('button', { name: 'Minimize' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await flush();
    expect(fake.commands().filter((cmd) => cmd === 'plugin:window|minimize' || cmd === 'plugin:window|close')).toEqual([
      'plugin:window|minimize',
      'plugin:window|close',
    ]);
  });
});
