import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useChannelMessageStore, useServerStore } from '../../core/stores';
import { makeMember, makeMessage } from '../../core/test/storeFactories';

const api = vi.hoisted(() => ({ search: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, messageApi: { ...actual.messageApi, ...api } };
});
const { MessageSearchPanel } = await import('./MessageSearchPanel');

const channelId = 'channel-1';
const hit = (id: string) => makeMessage({ id, channelId, content: `needle ${id}`, authorDisplayName: `Author ${id}` });
const failure = (status: number) =>
  new AxiosError('failed', 'ERR', undefined, undefined, { status, data: {}, statusText: '', headers: {}, config: { headers: new AxiosHeaders() } });
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

function panel(query: string, props: Partial<Parameters<typeof MessageSearchPanel>[0]> = {}) {
  const all = { channelId, serverId: 'server-1', query, authorId: null, onAuthorIdChange: vi.fn(), onClose: vi.fn(), ...props };
  const view = render(<MessageSearchPanel {...all} />);
  return { ...all, rerender: (next: Partial<typeof all>) => view.rerender(<MessageSearchPanel {...all} {...next} />) };
}
const listed = () => screen.queryAllByRole('button').filter((b) => b.classList.contains('chat-tool-item')).map((b) => b.textContent);

beforeEach(() => {
  api.search.mockReset();
  useChannelMessageStore.getState().reset();
  useServerStore.getState().reset();
});

describe('the search panel', () => {
  it('two letters and a space do not search; three letters do, with only q', async () => {
    api.search.mockResolvedValue([]);
    const { rerender } = panel('ab ');
    expect(screen.getByText('Type at least 3 characters.')).toBeInTheDocument();
    expect(api.search).not.toHaveBeenCalled();
    rerender({ query: ' abc ' });
    await act(async () => {});
    expect(api.search).toHaveBeenCalledWith(channelId, { q: 'abc', authorId: null });
    expect(screen.getByText('No messages matched this query.')).toBeInTheDocument();
  });

  it('pages with the cursor, lists each message once, and stops when no cursor comes back', async () => {
    api.search
      .mockResolvedValueOnce({ messages: [hit('a'), hit('b')], beforeMessageId: 'b' })
      .mockResolvedValueOnce({ messages: [hit('b'), hit('c')], beforeMessageId: null });
    panel('needle');
    await act(async () => {});
    expect(screen.getByText('2 results')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Load more results' }));
    await act(async () => {});
    expect(api.search).toHaveBeenLastCalledWith(channelId, { q: 'needle', authorId: null, beforeMessageId: 'b' });
    expect(listed()).toHaveLength(3);
    expect(screen.getByText('3 results')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Load more results' })).toBeNull();
  });

  it('shows the mentions of excerpts by name, as the row does', async () => {
    useServerStore.setState({ activeServerId: 'server-1', members: { 'server-1': [makeMember({ userId: '6f1c2d3e-0000-4000-8000-00000000000a', displayName: 'Ada' })] } });
    api.search.mockResolvedValue({ messages: [{ message: hit('a'), excerpt: '…ask <@6f1c2d3e-0000-4000-8000-00000000000a> about the needle' }], beforeMessageId: null });
    panel('needle');
    await act(async () => {});
    expect(screen.getByText('…ask @Ada about the needle')).toBeInTheDocument();
  });

  it('drops the answer of an older query', async () => {
    const [older, newer] = [deferred<unknown>(), deferred<unknown>()];
    api.search.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    const { rerender } = panel('first');
    rerender({ query: 'second' });
    await act(async () => newer.resolve([hit('new')]));
    await act(async () => older.resolve([hit('old')]));
    expect(listed()).toEqual([expect.stringContaining('needle new')]);
  });

  it('a failed page replaces the list by its error; a failed search shows its own', async () => {
    api.search.mockResolvedValueOnce({ messages: [hit('a')], beforeMessageId: 'a' }).mockRejectedValueOnce(failure(500));
    const { rerender } = panel('needle');
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: 'Load more results' }));
    await act(async () => {});
    expect(screen.getByText('Search could not be opened')).toBeInTheDocument();
    expect(screen.getByText('More search results could not be loaded.')).toBeInTheDocument();
    expect(listed()).toEqual([]);
    api.search.mockRejectedValueOnce(failure(500));
    rerender({ query: 'needles' });
    await act(async () => {});
    expect(screen.getByText('Search results could not be loaded.')).toBeInTheDocument();
  });

  it('offers the server’s members by name, and a hit jumps to its message and closes', async () => {
    useServerStore.getState().setMembers('server-1', [
      makeMember({ userId: 'u2', displayName: 'Zed', nickname: null }),
      makeMember({ userId: 'u1', displayName: 'Ann', nickname: 'Annie' }),
    ]);
    api.search.mockResolvedValue([hit('a')]);
    const { onAuthorIdChange, onClose } = panel('needle');
    const select = screen.getByLabelText('Author filter');
    expect(within(select).getAllByRole('option').map((option) => option.textContent)).toEqual(['All users', 'Annie', 'Zed']);
    fireEvent.change(select, { target: { value: 'u2' } });
    expect(onAuthorIdChange).toHaveBeenCalledWith('u2');
    await act(async () => {});
    fireEvent.click(screen.getByText('needle a'));
    expect(useChannelMessageStore.getState().pendingJumpTarget).toEqual({ channelId, messageId: 'a', source: 'reply' });
    expect(onClose).toHaveBeenCalled();
  });
});
