import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useServerStore } from '../../core/stores';
import { apiError, networkError, resetStores, server } from '../../core/test/adminFixtures';
import { CreateServerModal } from './CreateServerModal';
import { EmptyServerShell } from './EmptyServerShell';

const api = vi.hoisted(() => ({ create: vi.fn(), join: vi.fn() }));

vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return {
    ...actual,
    serverApi: { ...actual.serverApi, create: api.create },
    inviteApi: { ...actual.inviteApi, join: api.join },
  };
});

const existing = server('s1', 'Existing');

beforeEach(() => {
  resetStores();
  api.create.mockReset();
  api.join.mockReset();
  useServerStore.getState().setServers([existing]);
  useServerStore.getState().setActiveServer('s1');
});

function open() {
  const onClose = vi.fn();
  const user = userEvent.setup({ delay: null });
  render(<CreateServerModal onClose={onClose} />);
  return { user, onClose };
}

const submit = (name: RegExp) => screen.getByRole('button', { name });
const dockIds = () => useServerStore.getState().servers.map((listed) => listed.id);

describe('CreateServerModal: create', () => {
  it('keeps a blank name from being sent, trims the name, adds the server last and leaves the selection alone', async () => {
    const { user, onClose } = open();
    const field = screen.getByLabelText('Server name');
    expect(field).toHaveFocus();
    expect(submit(/create server/i)).toBeDisabled();
    await user.type(field, '   ');
    expect(submit(/create server/i)).toBeDisabled();
    await user.keyboard('{Enter}');
    expect(api.create).not.toHaveBeenCalled();

    api.create.mockResolvedValue(server('s2', 'Weekend'));
    await user.clear(field);
    await user.type(field, '  Weekend  {Enter}');
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(api.create).toHaveBeenCalledWith('Weekend');
    expect(dockIds()).toEqual(['s1', 's2']);
    expect(useServerStore.getState().activeServerId).toBe('s1');
  });

  it('takes no more than 100 characters', async () => {
    const { user } = open();
    const field = screen.getByLabelText('Server name');
    await user.click(field);
    await user.paste('x'.repeat(130));
    expect(field).toHaveValue('x'.repeat(100));
  });

  it('shows the busy label while the request runs and the generic text when it fails without a known code', async () => {
    let fail!: (error: unknown) => void;
    api.create.mockReturnValue(new Promise((_resolve, reject) => (fail = reject)));
    const { user, onClose } = open();
    await user.type(screen.getByLabelText('Server name'), 'Lab{Enter}');
    expect(screen.getByRole('button', { name: 'Creating...' })).toBeDisabled();
    fail(apiError(500, { code: 'something.unknown' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Something went wrong while creating the server.');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByLabelText('Server name')).toHaveValue('Lab');
  });
});

describe('CreateServerModal: join', () => {
  async function joinMode() {
    const opened = open();
    await opened.user.click(screen.getByRole('tab', { name: 'Join' }));
    return opened;
  }

  it('joins with the code of a pasted web invite link', async () => {
    api.join.mockResolvedValue(server('s3', 'Joined'));
    const { user, onClose } = await joinMode();
    const field = screen.getByLabelText('Invite code or link');
    expect(field).toHaveFocus();
    await user.paste('  https://quorvel.test/en/invite/AbC9?ref=1 ');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(api.join).toHaveBeenCalledWith('AbC9');
    expect(dockIds()).toEqual(['s1', 's3']);
    expect(useServerStore.getState().activeServerId).toBe('s1');
  });

  it('shows the already-member text, adds nothing, and keeps the error when the mode changes', async () => {
    api.join.mockRejectedValue(apiError(409, { code: 'invites.already_member', message: 'x' }));
    const { user, onClose } = await joinMode();
    await user.type(screen.getByLabelText('Invite code or link'), 'AbC9{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent('You are already a member of this server.');
    expect(dockIds()).toEqual(['s1']);
    expect(onClose).not.toHaveBeenCalled();

    await user.click(screen.getByRole('tab', { name: 'Create' }));
    expect(screen.getByRole('alert')).toHaveTextContent('You are already a member of this server.');
    await user.click(screen.getByRole('tab', { name: 'Join' }));
    expect(screen.getByLabelText('Invite code or link')).toHaveValue('AbC9');
  });

  it.each([
    ['no answer', networkError(), 'The server could not be reached. Check your connection and try again.'],
    ['an unknown code', apiError(404, { code: 'nope' }), 'The invite code is invalid.'],
    ['a known code', apiError(410, { code: 'invites.expired' }), 'This invite has expired.'],
  ])('explains %s', async (_name, failure, text) => {
    api.join.mockRejectedValue(failure);
    const { user } = await joinMode();
    await user.type(screen.getByLabelText('Invite code or link'), 'zz{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
  });

  it('still adds a server whose join succeeds after the dialog was closed', async () => {
    let answer!: (value: unknown) => void;
    api.join.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { user, onClose } = await joinMode();
    await user.type(screen.getByLabelText('Invite code or link'), 'late{Enter}');
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    answer(server('s4', 'Late'));
    await waitFor(() => expect(dockIds()).toEqual(['s1', 's4']));
  });
});

describe('EmptyServerShell', () => {
  it('opens its own dialog and closes it again', async () => {
    const user = userEvent.setup({ delay: null });
    render(<EmptyServerShell />);
    expect(screen.getByRole('heading', { name: 'You do not have a workspace yet' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Create or join a server' }));
    expect(screen.getByRole('dialog', { name: 'Create your server' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('closes its dialog on a click on the backdrop, not on one inside', async () => {
    const user = userEvent.setup({ delay: null });
    render(<EmptyServerShell />);
    await user.click(screen.getByRole('button', { name: 'Create or join a server' }));
    await user.click(screen.getByRole('heading', { name: 'Create your server' }));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.click(document.querySelector('.modal-backdrop')!);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});
