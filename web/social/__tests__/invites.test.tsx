// Server invites sent as messages: recognising them, the card's validity, and
// the preview cache that every card of the page shares.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { InvitePreview } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useServerStore } from '../../core/stores';
import { makeServer } from '../../core/test/storeFactories';
import { DmInviteCard } from '../invites/DmInviteCard';
import { parseServerInviteMessage, summarizeConversationText } from '../invites/inviteMessage';
import { invitePreviewCache } from '../invites/invitePreviewCache';
import { inviteValidity } from '../invites/inviteValidity';
import { deferred } from '../test/fixtures';

const api = vi.hoisted(() => ({ get: vi.fn<(code: string) => Promise<InvitePreview>>() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, inviteApi: { ...actual.inviteApi, ...api } };
});

const now = Date.UTC(2026, 5, 1, 12);
const hours = (count: number) => new Date(now + count * 3_600_000).toISOString();
const preview = (overrides: Partial<InvitePreview> = {}): InvitePreview => ({
  serverId: 'lounge',
  serverName: 'Quiet Lounge',
  serverIconUrl: null,
  memberCount: 12,
  expiresAt: null,
  maxUses: null,
  useCount: 0,
  ...overrides,
});

describe('invite messages', () => {
  it.each([
    ['quorvel-invite:abc', 'abc'],
    ['   quorvel-invite:   abc  \n', 'abc'],
    ['quorvel-invite:', null],
    ['quorvel-invite:    ', null],
    ['Quorvel-invite:abc', null],
    ['see quorvel-invite:abc', null],
  ])('%j gives the code %j', (content, code) => {
    expect(parseServerInviteMessage(content)).toBe(code);
  });

  it('summarises an invite in the interface language, and a text to its first 72 characters without an ellipsis', () => {
    useSettingsStore.setState({ localePreference: 'en' });
    expect(summarizeConversationText(' quorvel-invite:abc ')).toBe('Server invite');
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(summarizeConversationText(' quorvel-invite:abc ')).toBe('Sunucu daveti');
    useSettingsStore.setState({ localePreference: 'system' });
    const long = 'x'.repeat(100);
    expect(summarizeConversationText(long)).toBe('x'.repeat(72));
    expect(summarizeConversationText('  two\n\nlines\there ')).toBe('two lines here');
  });
});

describe('invite validity', () => {
  const member = new Set(['lounge']);
  const stranger = new Set<string>();
  it.each([
    ['permanent, no limit', preview(), stranger, { unavailable: false, key: 'social.inviteCard.permanent' }],
    ['maxUses 0 is no limit', preview({ maxUses: 0, useCount: 40 }), stranger, { unavailable: false, key: 'social.inviteCard.permanent' }],
    ['5 of 5 used', preview({ maxUses: 5, useCount: 5 }), stranger, { unavailable: true, key: 'social.inviteCard.maxUsesReached' }],
    ['4 of 5 used', preview({ maxUses: 5, useCount: 4 }), stranger, { unavailable: false, key: 'social.inviteCard.permanent' }],
    ['expiring now', preview({ expiresAt: hours(0) }), stranger, { unavailable: true, key: 'social.inviteCard.expired' }],
    ['expired and used up', preview({ expiresAt: hours(-1), maxUses: 1, useCount: 1 }), stranger, { unavailable: true, key: 'social.inviteCard.expired' }],
    ['within 24 hours', preview({ expiresAt: hours(24) }), stranger, { unavailable: false, key: 'social.inviteCard.temporary' }],
    ['a week left', preview({ expiresAt: hours(24 * 7) }), stranger, { unavailable: false, key: 'social.inviteCard.validUntil' }],
    ['member, expired', preview({ expiresAt: hours(-1) }), member, { unavailable: true, memberAlready: true, key: 'social.inviteCard.expired' }],
  ])('%s', (_name, invite, servers, expected) => {
    const { key, ...flags } = expected;
    const validity = inviteValidity(invite, servers, false, now);
    expect(validity.status.key).toBe(key);
    expect(validity).toMatchObject(flags);
  });

  it('counts a failed load as unavailable', () => {
    expect(inviteValidity(preview(), new Set(), true, now).unavailable).toBe(true);
  });
});

describe('the invite card', () => {
  beforeEach(() => {
    invitePreviewCache.clear();
    api.get.mockReset();
    useServerStore.setState({ servers: [] });
  });
  afterEach(() => vi.useRealTimers());

  it('shares one loaded preview with every later card of the same code, without a new request', async () => {
    api.get.mockResolvedValue(preview());
    const first = render(<DmInviteCard code="abc" onJoinInvite={vi.fn(async () => {})} />);
    expect(screen.getByText('Loading invite details...')).toBeInTheDocument();
    await screen.findByText('Quiet Lounge');
    render(<DmInviteCard code="abc" onJoinInvite={vi.fn(async () => {})} />);
    expect(screen.getAllByText('Quiet Lounge')).toHaveLength(2);
    expect(api.get).toHaveBeenCalledTimes(1);
    first.unmount();
  });

  it('caches no failure, and drops an answer for a code the card no longer shows', async () => {
    api.get.mockRejectedValueOnce(new Error('down'));
    const card = render(<DmInviteCard code="abc" onJoinInvite={vi.fn(async () => {})} />);
    await screen.findByText('This invite cannot be opened right now.');
    expect(card.container.querySelector('.dm-invite-card.is-unavailable')).not.toBeNull();
    expect(screen.queryByRole('button')).toBeNull();

    const late = deferred<InvitePreview>();
    api.get.mockReturnValueOnce(late.promise).mockResolvedValueOnce(preview({ serverName: 'Other' }));
    card.rerender(<DmInviteCard key="again" code="abc" onJoinInvite={vi.fn(async () => {})} />);
    expect(api.get).toHaveBeenCalledTimes(2); // tried again
    card.rerender(<DmInviteCard key="again" code="xyz" onJoinInvite={vi.fn(async () => {})} />);
    await screen.findByText('Other');
    await act(async () => late.resolve(preview({ serverName: 'Late' })));
    expect(screen.queryByText('Late')).toBeNull();
    expect(invitePreviewCache.get('abc')).toBeUndefined();
  });

  it('turns expired at the next render after its expiry passed, and says Open for a server the user is in', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    api.get.mockResolvedValue(preview({ expiresAt: hours(1) }));
    const join = vi.fn(async () => {});
    const card = render(<DmInviteCard code="abc" onJoinInvite={join} />);
    const button = await screen.findByRole('button', { name: 'Join' });
    expect(screen.getByText('24-hour invite')).toBeInTheDocument();
    fireEvent.click(button);
    expect(join).toHaveBeenCalledWith('abc');
    await screen.findByRole('button', { name: 'Join' });

    act(() => useServerStore.setState({ servers: [makeServer({ id: 'lounge' })] }));
    expect(screen.getByRole('button', { name: 'Open' })).toBeEnabled();
    vi.setSystemTime(now + 2 * 3_600_000);
    card.rerender(<DmInviteCard code="abc" onJoinInvite={join} />);
    expect(screen.getByText('Expired')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Open' })).toBeDisabled();
  });

  it('says until when a longer invite is valid', async () => {
    api.get.mockResolvedValue(preview({ expiresAt: new Date(Date.now() + 7 * 24 * 3_600_000).toISOString() }));
    render(<DmInviteCard code="week" onJoinInvite={vi.fn(async () => {})} />);
    expect(await screen.findByText(/^Valid until /)).toBeInTheDocument();
  });
});
