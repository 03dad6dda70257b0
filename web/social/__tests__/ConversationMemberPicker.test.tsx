// The member picker and the rename dialog: order, ticking, gating and what they submit.
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { DirectContact } from '../contacts';
import { ConversationMemberPicker } from '../ConversationMemberPicker';
import { ConversationRenameModal } from '../ConversationRenameModal';

const contact = (userId: string, displayName: string): DirectContact => ({
  userId,
  username: userId,
  displayName,
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
  sharedServers: [],
  sharedServerLabel: 'No shared server',
  friendsSince: null,
  isFriend: true,
});

const picker = (submit = vi.fn(), submitting = false, onClose = vi.fn()) =>
  render(
    <ConversationMemberPicker
      title="Pick"
      description="Pick people"
      confirmLabel="Confirm"
      contacts={[contact('z', 'Zeynep'), contact('a', 'ali'), contact('c', 'Cem')]}
      submitting={submitting}
      onClose={onClose}
      onSubmit={submit}
    />,
  );

describe('the member picker', () => {
  it('lists people alphabetically, keeps the ticking order, and leaves an empty name as empty', () => {
    const submit = vi.fn();
    picker(submit);
    const names = [...document.querySelectorAll('.conversation-member-picker-item strong')].map((node) => node.textContent);
    expect(names).toEqual(['ali', 'Cem', 'Zeynep']);
    const confirm = screen.getByRole('button', { name: 'Confirm' });
    expect(confirm).toBeDisabled();
    fireEvent.click(screen.getByText('Zeynep')); // the whole row toggles
    fireEvent.click(screen.getByText('ali'));
    fireEvent.click(screen.getByText('Cem'));
    fireEvent.click(screen.getByText('Cem'));
    expect(screen.getByText('2 people selected')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '   ' } });
    fireEvent.click(confirm);
    expect(submit).toHaveBeenCalledWith({ userIds: ['z', 'a'], name: '' });
  });

  it('cannot be closed or changed while submitting', () => {
    const onClose = vi.fn();
    picker(vi.fn(), true, onClose);
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
    for (const box of screen.getAllByRole('checkbox')) expect(box).toBeDisabled();
  });
});

describe('the rename dialog', () => {
  it('refuses a name of blanks and submits the trimmed name', () => {
    const submit = vi.fn();
    render(<ConversationRenameModal initialName="Crew" onClose={vi.fn()} onSubmit={submit} />);
    const field = screen.getByRole('textbox');
    fireEvent.change(field, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Save name' })).toBeDisabled();
    fireEvent.change(field, { target: { value: '  New crew ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save name' }));
    expect(submit).toHaveBeenCalledWith('New crew');
  });
});
