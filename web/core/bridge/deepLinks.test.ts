// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import {
  clearLaunchParams,
  getCurrentDeepLinks,
  linkHostAndPath,
  parseDeepLink,
  pickDeepLinkTarget,
  readLaunchParams,
} from './deepLinks';

const none = { handoffCode: null, inviteCode: null };

describe('parseDeepLink', () => {
  it.each([
    ['quorvel://auth?code=A1&invite=B2', { handoffCode: 'A1', inviteCode: 'B2' }],
    ['quorvel://auth?code=%20A1%20', { handoffCode: 'A1', inviteCode: null }],
    ['quorvel://auth?code=%20%20&invite=B2', { handoffCode: null, inviteCode: 'B2' }],
    ['quorvel://auth?invite=', none],
    ['quorvel://auth', none],
    ['QUORVEL://AUTH?code=x', { handoffCode: 'x', inviteCode: null }],
    ['quorvel://Invite/abc', { handoffCode: null, inviteCode: 'abc' }],
    ['quorvel://invite//abc', { handoffCode: null, inviteCode: 'abc' }],
    ['quorvel://invite/abc?code=ignored', { handoffCode: null, inviteCode: 'abc' }],
    ['quorvel://invite/', none],
    ['quorvel://invite', none],
    ['quorvel://settings?code=A', none],
    ['https://auth?code=A', none],
    ['quorvels://auth?code=A', none],
    ['not a link', none],
    ['', none],
  ])('%j', (text, expected) => {
    expect(parseDeepLink(text)).toEqual(expected);
  });

  it('reads links the way the shell\'s view parses them', () => {
    // Its engine gives a URL of another scheme no host: "quorvel://auth?code=A"
    // has the hostname "" and the pathname "//auth" there.
    const Standard = URL;
    class HostlessURL extends Standard {
      override get hostname() {
        return this.protocol === 'quorvel:' ? '' : super.hostname;
      }
      override get pathname() {
        return this.protocol === 'quorvel:' ? `//${super.host}${super.pathname}` : super.pathname;
      }
    }
    vi.stubGlobal('URL', HostlessURL);
    try {
      expect(parseDeepLink('QUORVEL://AUTH?code=A&invite=B')).toEqual({ handoffCode: 'A', inviteCode: 'B' });
      expect(parseDeepLink('quorvel://invite//abc')).toEqual({ handoffCode: null, inviteCode: 'abc' });
      expect(parseDeepLink('quorvel://invite/')).toEqual(none);
      expect(parseDeepLink('quorvel://other/abc')).toEqual(none);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('splits host and path in both parser forms', () => {
    expect(linkHostAndPath({ hostname: '', pathname: '//invite/abc' })).toEqual({ host: 'invite', path: '/abc' });
    expect(linkHostAndPath({ hostname: '', pathname: '//AUTH' })).toEqual({ host: 'AUTH', path: '' });
    expect(linkHostAndPath({ hostname: 'auth', pathname: '' })).toEqual({ host: 'auth', path: '' });
    expect(linkHostAndPath({ hostname: '', pathname: 'opaque' })).toEqual({ host: '', path: 'opaque' });
  });
});

describe('pickDeepLinkTarget', () => {
  it('takes the first link that asks for something', () => {
    expect(
      pickDeepLinkTarget(['https://x.test', 'quorvel://auth?code=%20', 'quorvel://invite/first', 'quorvel://auth?code=later']),
    ).toEqual({ handoffCode: null, inviteCode: 'first' });
  });

  it.each([[null], [undefined], [[]], [['quorvel://nothing', 'garbage']], [[42, null]]])('gives nothing for %j', (urls) => {
    expect(pickDeepLinkTarget(urls as string[] | null)).toEqual(none);
  });
});

describe('the start link', () => {
  afterEach(() => {
    delete (window as { __QUORVEL__?: unknown }).__QUORVEL__;
  });

  it('asks the deep-link facility inside the shell, and nobody outside it', async () => {
    await expect(getCurrentDeepLinks()).resolves.toBeNull();
    const shell = installFakeShell();
    shell.handle('plugin:deep-link|get_current', () => ['quorvel://invite/abc']);
    await expect(getCurrentDeepLinks()).resolves.toEqual(['quorvel://invite/abc']);
    shell.handle('plugin:deep-link|get_current', () => null);
    await expect(getCurrentDeepLinks()).resolves.toBeNull();
    expect(shell.calls('plugin:deep-link|get_current')[0]?.args).toEqual({});
  });
});

describe('launch parameters', () => {
  afterEach(() => {
    window.history.replaceState({}, '', '/');
  });

  it('reads the trimmed codes, null when absent or blank', () => {
    window.history.replaceState({}, '', '/?code=%20H1%20&invite=');
    expect(readLaunchParams()).toEqual({ handoffCode: 'H1', inviteCode: null });
    window.history.replaceState({}, '', '/');
    expect(readLaunchParams()).toEqual(none);
    window.history.replaceState({}, '', '/?invite=INV&x=1');
    expect(readLaunchParams()).toEqual({ handoffCode: null, inviteCode: 'INV' });
  });

  it('clears only the codes, keeps the rest and the fragment, and replaces the history entry', () => {
    window.history.replaceState({ old: true }, '', '/app/?x=1&code=H1&y=two&invite=INV#frag');
    const entries = window.history.length;
    clearLaunchParams();
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe('/app/?x=1&y=two#frag');
    expect(window.history.length).toBe(entries);
    expect(window.history.state).toEqual({});
    expect(readLaunchParams()).toEqual(none);

    window.history.replaceState({}, '', '/?code=H1#frag');
    clearLaunchParams();
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe('/#frag');
  });
});
