import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useChannelMessageStore, useServerStore } from '../../core/stores';
import { makeMember, makeMessage } from '../../core/test/storeFactories';

const api = vi.hoisted(() => ({ getPins: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, messageApi: { ...actual.messageApi, ...api } };
});
const { PinsPanel } = await import('./PinsPanel');

const channelId = 'channel-1';
const pin = (id: string, extra: object = {}) => makeMessage({ id, channelId, pinnedAt: null, ...extra });

beforeEach(() => {
  api.getPins.mockReset();
  useChannelMessageStore.getState().reset();
});

describe('the pins panel', () => {
  it('renders nothing while closed, and reloads when the refresh token changes', async () => {
    api.getPins.mockResolvedValue({ items: [pin('a', { content: 'first' })] });
    const { container, rerender } = render(<PinsPanel channelId={channelId} open={false} refreshToken={0} onClose={() => {}} />);
    expect(container.innerHTML).toBe('');
    rerender(<PinsPanel channelId={channelId} open refreshToken={0} onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByText('1 pinned message')).toBeInTheDocument();
    rerender(<PinsPanel channelId={channelId} open refreshToken={1} onClose={() => {}} />);
    await act(async () => {});
    expect(api.getPins).toHaveBeenCalledTimes(2);
  });

  it('shows previews as text and jumps on a click', async () => {
    const onClose = vi.fn();
    const file = { id: 'f', fileName: 'a.txt', url: 'https://cdn.test/a.txt', contentType: 'text/plain', sizeBytes: 1, isImage: false };
    api.getPins.mockResolvedValue([
      pin('long', { content: 'z'.repeat(161), authorDisplayName: 'Ann' }),
      pin('files', { content: '', attachments: [file, { ...file, id: 'g' }] }),
      pin('html', { content: '<img src=x onerror=alert(1)>' }),
    ]);
    const { container } = render(<PinsPanel channelId={channelId} open refreshToken={0} onClose={onClose} />);
    await act(async () => {});
    expect(screen.getByText(`${'z'.repeat(157)}...`)).toBeInTheDocument();
    expect(screen.getByText('2 attachment messages')).toBeInTheDocument();
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeInTheDocument();
    expect(container.querySelector('img')).toBeNull();
    fireEvent.click(screen.getByText('Ann'));
    expect(useChannelMessageStore.getState().pendingJumpTarget).toEqual({ channelId, messageId: 'long', source: 'reply' });
    expect(onClose).toHaveBeenCalled();
  });

  it('shows mentions by name, as the row does', async () => {
    useServerStore.setState({
      activeServerId: 's1',
      members: { s1: [makeMember({ userId: '6f1c2d3e-0000-4000-8000-00000000000a', displayName: 'Ada' })] },
      roles: { s1: [{ id: '6f1c2d3e-0000-4000-8000-00000000000b', name: 'mods', colorHex: null, position: 1, isSystemDefault: false } as never] },
    });
    api.getPins.mockResolvedValue([pin('m', { content: 'Hey <@6f1c2d3e-0000-4000-8000-00000000000a> and <@&6f1c2d3e-0000-4000-8000-00000000000b>' })]);
    render(<PinsPanel channelId={channelId} open refreshToken={0} onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByText('Hey @Ada and @mods')).toBeInTheDocument();
  });

  it.each<[string, unknown]>([
    ['a list', [pin('a', { content: 'kept a' }), pin('bad', { createdAt: 'not a time' }), { id: 'x' }, pin('b', { content: 'kept b' })]],
    ['a list under `items`', { items: [pin('a', { content: 'kept a' }), pin('bad', { content: 42 as never }), pin('b', { content: 'kept b' })] }],
  ])('a pin that does not fit is left out of %s, the others stay', async (_name, answer) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    api.getPins.mockResolvedValue(answer);
    render(<PinsPanel channelId={channelId} open refreshToken={0} onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByText('2 pinned messages')).toBeInTheDocument();
    expect(screen.getByText('kept a')).toBeInTheDocument();
    expect(screen.getByText('kept b')).toBeInTheDocument();
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('[records] dropped pin'), expect.anything());
    warn.mockRestore();
  });

  it('a failed load says so, under its title', async () => {
    api.getPins.mockRejectedValue(new Error('offline'));
    render(<PinsPanel channelId={channelId} open refreshToken={0} onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByText('Pins could not be opened')).toBeInTheDocument();
    expect(screen.getByText('Pinned messages could not be loaded.')).toBeInTheDocument();
  });
});
