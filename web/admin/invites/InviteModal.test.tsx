import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Invite, PermissionName } from '../../core/records';
import { apiError, resetStores, server } from '../../core/test/adminFixtures';
import { InviteModal } from './InviteModal';

const api = vi.hoisted(() => ({ createInvite: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, createInvite: api.createInvite } };
});

const writeText = vi.fn(async () => undefined);
const day = { expiresInHours: 24, isUnlimited: false };
const permanentBody = { expiresInHours: null, isUnlimited: true };

let minted = 0;
function invite(overrides: Partial<Invite> = {}): Invite {
  minted += 1;
  return {
    id: `i${minted}`,
    code: `code${minted}`,
    expiresAt: '2030-01-02T10:30:00.000Z',
    maxUses: null,
    useCount: 0,
    createdAt: '2030-01-01T10:30:00.000Z',
    creatorDisplayName: 'Me',
    ...overrides,
  };
}

function open(permissions: PermissionName[], options: { strict?: boolean } = {}) {
  const onClose = vi.fn();
  const modal = <InviteModal server={server('s', 'Lounge', { currentUserPermissions: permissions })} onClose={onClose} />;
  const view = render(options.strict ? <StrictMode>{modal}</StrictMode> : modal);
  return { ...view, onClose };
}

const button = (name: string) => screen.getByRole('button', { name });

beforeEach(() => {
  resetStores();
  minted = 0;
  api.createInvite.mockReset();
  api.createInvite.mockImplementation(async () => invite());
  writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('InviteModal: preparing', () => {
  it('creates one invite per opening: two openings make two, also under StrictMode', async () => {
    const first = open(['CreateInvites']);
    await screen.findByText('code1');
    first.unmount();
    open(['CreateInvites']).unmount();
    expect(api.createInvite).toHaveBeenCalledTimes(2);

    api.createInvite.mockClear();
    open(['CreateInvites'], { strict: true });
    expect(await screen.findByText('code3')).toBeTruthy();
    expect(api.createInvite).toHaveBeenCalledTimes(1);
  });

  it('gives a create-only user a 24-hour invite, the create-only body and no permanent switch', async () => {
    open(['CreateInvites']);
    await screen.findByText('code1');
    expect(api.createInvite).toHaveBeenCalledWith('s', day);
    expect(screen.getByText('Share this code or link. It stays valid for 24 hours.')).toBeTruthy();
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.getByText('24 hours')).toBeTruthy();
    expect(screen.getByText('Unlimited uses')).toBeTruthy();
    expect(screen.getByText(/^http.*\/en\/invite\/code1$/)).toBeTruthy();
  });

  it('makes one more invite for each change of the permanent switch, and drops a late answer of an older one', async () => {
    let answerFirst!: (value: Invite) => void;
    api.createInvite.mockImplementationOnce(() => new Promise<Invite>((resolve) => (answerFirst = resolve)));
    api.createInvite.mockImplementationOnce(async () => invite({ code: 'forever', expiresAt: null, maxUses: 5 }));
    open(['CreateInvites', 'ManageInvites']);
    expect(button('Close')).toBeDisabled();
    const toggle = screen.getByRole('checkbox', { name: /Permanent invite/ });
    fireEvent.click(toggle);
    await screen.findByText('forever');
    expect(screen.getByText('This link never expires.')).toBeTruthy();
    expect(screen.getByText('5 uses')).toBeTruthy();
    await act(async () => answerFirst(invite({ code: 'stale' })));
    expect(screen.queryByText('stale')).toBeNull();

    fireEvent.click(toggle);
    await waitFor(() => expect(api.createInvite).toHaveBeenCalledTimes(3));
    expect(api.createInvite.mock.calls.map(([, body]) => body)).toEqual([day, permanentBody, day]);
  });

  it('asks for nothing without the create permission and says so in its body and its error line', () => {
    open(['ManageInvites']);
    expect(api.createInvite).not.toHaveBeenCalled();
    const text = 'You do not have permission to create a new invite in this server.';
    expect(screen.getAllByText(text)).toHaveLength(2);
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(button('Copy code')).toBeDisabled();
    expect(button('Close')).toBeEnabled();
  });

  it('shows the failure and keeps both copy buttons disabled', async () => {
    api.createInvite.mockRejectedValue(apiError(500, {}));
    open(['CreateInvites']);
    expect(await screen.findByRole('alert')).toHaveTextContent('The invite link could not be prepared.');
    expect(button('Copy code')).toBeDisabled();
    expect(button('Copy link')).toBeDisabled();
  });
});

describe('InviteModal: copying', () => {
  it('moves the copied mark to the last button pressed, and an earlier press does not clear it', async () => {
    vi.useFakeTimers();
    open(['CreateInvites']);
    await act(async () => undefined);
    fireEvent.click(button('Copy code'));
    expect(writeText).toHaveBeenLastCalledWith('code1');
    expect(screen.getAllByRole('button', { name: 'Copied' })).toHaveLength(1);

    act(() => vi.advanceTimersByTime(1_000));
    fireEvent.click(button('Copy link'));
    expect(writeText).toHaveBeenLastCalledWith(expect.stringMatching(/\/en\/invite\/code1$/));
    expect(button('Copy code')).toBeTruthy();
    // The code's timer runs out; the mark is on the link now and stays.
    act(() => vi.advanceTimersByTime(1_500));
    expect(screen.getByRole('button', { name: 'Copied' }).className).toContain('ghost-button-inline');
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByRole('button', { name: 'Copied' })).toBeNull();
  });

  it('does not stretch the mark when the same button is pressed again', async () => {
    vi.useFakeTimers();
    open(['CreateInvites']);
    await act(async () => undefined);
    fireEvent.click(button('Copy code'));
    act(() => vi.advanceTimersByTime(1_500));
    fireEvent.click(screen.getByRole('button', { name: 'Copied' }));
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByRole('button', { name: 'Copied' })).toBeNull();
  });

  it('survives a clipboard that refuses', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    writeText.mockRejectedValueOnce(new Error('denied') as never);
    open(['CreateInvites']);
    await screen.findByText('code1');
    fireEvent.click(button('Copy code'));
    await waitFor(() => expect(warn).toHaveBeenCalled());
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
  });
});
