import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userApi } from '../core/api';
import type { ServerMember, UserNote } from '../core/records';
import { useMemberPopoutStore, useProfileModalStore, useServerStore, useToastStore, type MemberPopoutRequest } from '../core/stores';
import { hostileColours } from '../core/test/hostileColours';
import { makeMember } from '../core/test/storeFactories';
import { MemberPopout } from './MemberPopout';
import { anchorAt, deferred, makeRole } from './test/fixtures';

const serverId = 'server-1';
const ana = makeMember({ userId: 'ana', displayName: 'Ana', username: 'ana', avatarUrl: null });
const ben = makeMember({ userId: 'ben', displayName: 'Ben', username: 'ben', avatarUrl: null });

type Pending<T> = ReturnType<typeof deferred<T>>;
let noteLoads: Array<{ userId: string; answer: Pending<UserNote> }>;
let noteSaves: Array<{ userId: string; content: string; answer: Pending<UserNote> }>;

function seed(members: ServerMember[], roles = [makeRole({ id: 'everyone', isSystemDefault: true, position: 0 })]) {
  useServerStore.setState({ members: { [serverId]: members }, roles: { [serverId]: roles } });
}

function open(userId: string, anchor = anchorAt(20, 200)): MemberPopoutRequest {
  const request: MemberPopoutRequest = { serverId, userId, anchorRect: anchor, source: 'member-list' };
  act(() => useMemberPopoutStore.getState().openPopout(request));
  return request;
}

/** Answers the newest note load of the person. */
async function answerLoad(userId: string, content: string | null) {
  const load = [...noteLoads].reverse().find((entry) => entry.userId === userId);
  await act(async () => load!.answer.resolve({ content }));
}

const note = () => screen.getByRole('textbox', { name: 'Note' }) as HTMLTextAreaElement;
const popoutShown = () => useMemberPopoutStore.getState().popout;

beforeEach(() => {
  noteLoads = [];
  noteSaves = [];
  vi.spyOn(userApi, 'getNote').mockImplementation((userId) => {
    const answer = deferred<UserNote>();
    noteLoads.push({ userId, answer });
    return answer.promise;
  });
  vi.spyOn(userApi, 'saveNote').mockImplementation((userId, content) => {
    const answer = deferred<UserNote>();
    noteSaves.push({ userId, content, answer });
    return answer.promise;
  });
  useMemberPopoutStore.setState({ popout: null });
  useProfileModalStore.setState({ profile: null });
  useToastStore.setState({ toasts: [] });
  seed([ana, ben]);
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('member popout', () => {
  it('shows the member with presence, roles and the loaded note, in the document body', async () => {
    const { container } = render(<MemberPopout />);
    open('ana');
    const card = document.querySelector('.member-popout') as HTMLElement;
    expect(container.contains(card)).toBe(false);
    expect(card.parentElement).toBe(document.body);
    expect(card.querySelector('.member-popout-copy')?.textContent).toBe('Ana@ana');
    expect(card.querySelector('.member-popout-meta-label')?.textContent).toBe('Online');
    expect(screen.getByText('There are no custom roles for this user.')).toBeInTheDocument();
    expect(note()).toHaveAttribute('placeholder', 'Loading note...');
    await answerLoad('ana', 'likes jazz');
    expect(note().value).toBe('likes jazz');
    expect(note()).toHaveAttribute('placeholder', 'Add a private note for this user');
    expect(card.querySelector('.member-popout-note-meta')?.textContent).toBe('10/512');
  });

  it('shows four role chips and an overflow button, all after a click, and collapses for the next member', async () => {
    const roles = [
      makeRole({ id: 'everyone', isSystemDefault: true, position: 0 }),
      ...[1, 2, 3, 4, 5, 6].map((n) => makeRole({ id: `r${n}`, name: `R${n}`, position: n === 6 ? 5 : n, colorHex: n === 6 ? '#ff8800' : null })),
    ];
    const roleIds = ['everyone', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6'];
    seed([{ ...ana, roleIds }, { ...ben, roleIds }], roles);
    render(<MemberPopout />);
    open('ana');
    const chips = () => [...document.querySelectorAll('.member-popout-role-chip')].map((chip) => chip.textContent);
    // Highest first; R5 and R6 share a position and keep the store's order.
    expect(chips()).toEqual(['R5', 'R6', 'R4', 'R3']);
    const banner = document.querySelector('.member-popout-banner') as HTMLElement;
    expect(banner.style.background).toContain('rgb(43, 61, 102)');
    const r6 = [...document.querySelectorAll<HTMLElement>('.member-popout-role-chip')][1]!;
    expect(r6.style.color).toBe('rgb(255, 136, 0)');
    expect(r6.style.borderColor).toBe('rgba(255, 136, 0, 0.4)');

    fireEvent.click(screen.getByRole('button', { name: 'Show all roles' }));
    expect(chips()).toEqual(['R5', 'R6', 'R4', 'R3', 'R2', 'R1']);
    expect(screen.queryByRole('button', { name: 'Show all roles' })).toBeNull();

    open('ben');
    expect(chips()).toHaveLength(4);
    expect(screen.getByRole('button', { name: 'Show all roles' })).toBeInTheDocument();
  });

  it.each(hostileColours)('gives a role colour of %j to no style', (colorHex) => {
    const roles = [makeRole({ id: 'everyone', isSystemDefault: true, position: 0 }), makeRole({ id: 'odd', name: 'Odd', position: 1, colorHex })];
    seed([{ ...ana, roleIds: ['everyone', 'odd'] }], roles);
    render(<MemberPopout />);
    open('ana');
    const banner = document.querySelector('.member-popout-banner') as HTMLElement;
    expect(banner.style.background).toContain('rgb(43, 61, 102)');
    const chip = document.querySelector('.member-popout-role-chip') as HTMLElement;
    expect(chip.getAttribute('style') ?? '').toBe('');
    for (const styled of document.querySelectorAll('[style]')) expect(styled.getAttribute('style')).not.toMatch(/url\(/);
  });

  it.each([
    ['a mouse press outside the card', () => fireEvent.mouseDown(document.body)],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a window resize', () => fireEvent(window, new Event('resize'))],
    ['a scroll in a nested container (the message list)', () => fireEvent.scroll(screen.getByTestId('message-list'))],
  ])('closes on %s', async (_name, trigger) => {
    render(
      <>
        <div data-testid="message-list" />
        <MemberPopout />
      </>,
    );
    open('ana');
    await answerLoad('ana', null);
    await act(async () => trigger());
    expect(popoutShown()).toBeNull();
    expect(document.querySelector('.member-popout')).toBeNull();
    expect(noteSaves).toEqual([]);
  });

  it('stays open for presses and scrolls inside the card', async () => {
    render(<MemberPopout />);
    const request = open('ana');
    await answerLoad('ana', null);
    await act(async () => {
      fireEvent.mouseDown(note());
      fireEvent.scroll(document.querySelector('.member-popout-body')!);
      fireEvent.scroll(note());
    });
    expect(popoutShown()).toBe(request);
  });

  it('saves a changed note trimmed on Escape, shows the stored text, then closes', async () => {
    render(<MemberPopout />);
    open('ana');
    await answerLoad('ana', 'old');
    fireEvent.change(note(), { target: { value: '  new note \n' } });
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(noteSaves.map(({ userId, content }) => [userId, content])).toEqual([['ana', 'new note']]);
    expect(document.querySelector('.member-popout-note-meta')?.textContent).toBe('Saving...');
    expect(popoutShown()).not.toBeNull();
    await act(async () => noteSaves[0]!.answer.resolve({ content: 'new note' }));
    expect(popoutShown()).toBeNull();
  });

  it('saves on blur, and after a failed save shows the text from before the edit with a toast', async () => {
    render(<MemberPopout />);
    open('ana');
    await answerLoad('ana', 'before');
    fireEvent.change(note(), { target: { value: 'after' } });
    fireEvent.blur(note());
    expect(noteSaves).toHaveLength(1);
    await act(async () => noteSaves[0]!.answer.reject(new Error('offline')));
    expect(note().value).toBe('before');
    expect(useToastStore.getState().toasts).toMatchObject([{ type: 'error', message: 'Private note could not be saved' }]);
  });

  it('still closes when the save that the close started fails', async () => {
    render(<MemberPopout />);
    open('ana');
    await answerLoad('ana', 'before');
    fireEvent.change(note(), { target: { value: 'after' } });
    await act(async () => fireEvent.mouseDown(document.body));
    await act(async () => noteSaves[0]!.answer.reject(new Error('offline')));
    expect(popoutShown()).toBeNull();
  });

  // The regression: clicking another member card first starts the close of the
  // open card (its save runs), then opens the new person. When that save
  // answered after the new person's note had loaded, the old person's text
  // replaced the new person's note in the field, and the close shut the new card.
  it('keeps the next person\u2019s card open and their note intact when the previous person\u2019s save answers late', async () => {
    render(<MemberPopout />);
    open('ana');
    await answerLoad('ana', 'about ana');
    fireEvent.change(note(), { target: { value: 'about ana, edited' } });
    await act(async () => fireEvent.mouseDown(document.body));
    const benRequest = open('ben', anchorAt(20, 260));
    await answerLoad('ben', 'about ben');
    expect(note().value).toBe('about ben');

    await act(async () => noteSaves[0]!.answer.resolve({ content: 'about ana, edited' }));
    expect(popoutShown()).toBe(benRequest);
    expect(note().value).toBe('about ben');
    expect(document.querySelector('.member-popout-copy strong')?.textContent).toBe('Ben');
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(noteSaves.map(({ userId }) => userId)).toEqual(['ana']);
  });

  it('saves an unsaved note before the avatar opens the full profile of the same person and server', async () => {
    render(<MemberPopout />);
    open('ana');
    await answerLoad('ana', '');
    fireEvent.change(note(), { target: { value: 'remember the birthday' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'View full profile' })));
    expect(noteSaves).toHaveLength(1);
    expect(useProfileModalStore.getState().profile).toBeNull();
    await act(async () => noteSaves[0]!.answer.resolve({ content: 'remember the birthday' }));
    expect(popoutShown()).toBeNull();
    expect(useProfileModalStore.getState().profile).toEqual({ userId: 'ana', serverId });
  });

  it('renders nothing for a person missing from the member list, and the next press clears the request', async () => {
    render(<MemberPopout />);
    open('someone-else');
    expect(document.querySelector('.member-popout')).toBeNull();
    await act(async () => fireEvent.mouseDown(document.body));
    expect(popoutShown()).toBeNull();
  });

  it('places the card for its measured size once it has been read', async () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const height = this.classList.contains('member-popout') ? 300 : 0;
      return { x: 0, y: 0, top: 0, left: 0, right: 340, bottom: height, width: height ? 340 : 0, height, toJSON: () => ({}) };
    });
    render(<MemberPopout />);
    // jsdom's window is 1024 x 768: at the assumed 440 pixels the top could be at most 312.
    open('ana', anchorAt(20, 700));
    const card = document.querySelector('.member-popout') as HTMLElement;
    expect(card.style.top).toBe('452px');
    expect(card.style.left).toBe('238px');
  });
});
