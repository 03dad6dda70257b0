import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useToastStore } from '../../core/stores';
import { makeMessage } from '../../core/test/storeFactories';

const api = vi.hoisted(() => ({ report: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, messageApi: { ...actual.messageApi, ...api } };
});
const { ReportMessageModal, reportReasonMaxLength } = await import('./ReportMessageModal');
const { MessageRow } = await import('../message/MessageRow');

const channelId = 'channel-1';
const other = makeMessage({ id: 'other', channelId, authorId: 'ben', content: 'theirs' });
const toasts = () => useToastStore.getState().toasts.map((toast) => [toast.type, toast.message]);
const failure = (status: number, data: unknown = {}) =>
  new AxiosError('failed', String(status), undefined, undefined, { status, data, statusText: '', headers: {}, config: { headers: new AxiosHeaders() } });

function openReport() {
  render(<MessageRow message={other} showHeader />);
  fireEvent.pointerEnter(document.querySelector('.message-row')!);
  fireEvent.click(screen.getByRole('button', { name: 'Report message' }));
  return screen.getByRole('dialog');
}

beforeEach(() => {
  api.report.mockReset();
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  useChannelMessageStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});

describe('the report dialog', () => {
  it('sends the trimmed reason, or null when blank; the field is focused and stops at 500 characters', () => {
    const onSubmit = vi.fn();
    const { rerender } = render(<ReportMessageModal onClose={() => {}} onSubmit={onSubmit} />);
    const field = screen.getByLabelText('Reason (optional)');
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute('maxLength', String(reportReasonMaxLength));
    fireEvent.change(field, { target: { value: 'x'.repeat(600) } });
    expect((field as HTMLTextAreaElement).value).toHaveLength(500);
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send report' }));
    fireEvent.change(field, { target: { value: '  spam  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send report' }));
    expect(onSubmit.mock.calls).toEqual([[null], ['spam']]);

    rerender(<ReportMessageModal submitting onClose={() => {}} onSubmit={onSubmit} />);
    expect(screen.getByRole('button', { name: 'Sending...' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
    expect(field).toBeDisabled();
  });

  it('a click on the backdrop closes it, but not while sending, and a click inside stays inside', () => {
    const onClose = vi.fn();
    const { rerender } = render(<ReportMessageModal onClose={onClose} onSubmit={() => {}} />);
    fireEvent.click(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    rerender(<ReportMessageModal submitting onClose={onClose} onSubmit={() => {}} />);
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    rerender(<ReportMessageModal onClose={onClose} onSubmit={() => {}} />);
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('reporting from the row', () => {
  it('a sent report says so and closes', async () => {
    api.report.mockResolvedValue(undefined);
    const dialog = openReport();
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: ' rude ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await act(async () => {});
    expect(api.report).toHaveBeenCalledWith(channelId, 'other', { reason: 'rude' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toasts()).toEqual([['success', 'Message reported']]);
  });

  it('a refused report keeps the dialog and the reason, shows the error and sends once per press', async () => {
    let refuse!: (error: unknown) => void;
    api.report.mockReturnValue(new Promise((_resolve, reject) => (refuse = reject)));
    const dialog = openReport();
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: 'spam' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Sending...' }));
    expect(api.report).toHaveBeenCalledTimes(1);
    await act(async () => refuse(failure(500)));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(within(dialog).getByRole('textbox')).toHaveValue('spam');
    expect(toasts()).toEqual([['error', 'The message could not be reported']]);
    expect(within(dialog).getByRole('button', { name: 'Send report' })).toBeEnabled();
  });
});
