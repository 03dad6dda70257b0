// Message text, previews and replies are what other people typed: every line
// of this fixture must come out as the same text, with nothing made of it.
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Message, Role } from '../../core/records';
import { ExternalLinkModal } from '../../core/shell/ExternalLinkModal';
import { useExternalLinkStore, useServerStore } from '../../core/stores';
import { makeMember, makeMessage } from '../../core/test/storeFactories';
import { typingText } from '../panel/TypingIndicator';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MessageContent } from './MessageContent';
import { MessageRow } from './MessageRow';

const longWord = 'W'.repeat(10_000);
const hostileLines = [
  '<img src=x onerror="window.__pwned=1">',
  '<script>window.__pwned=1</script>',
  '<a href="javascript:alert(1)">click me</a>',
  'javascript:alert(document.cookie)',
  '[x](javascript:alert(1)) and **bold** and `code`',
  '\u202Egnp.exe\u202C and \u2066isolate\u2069 and \u200Fmark',
  '<svg onload=alert(1)><iframe src="https://evil.test"></iframe>',
  '&lt;b&gt;entities&lt;/b&gt; &amp; <b>tags</b>',
  `${longWord}`,
  'https://ok.test/<img src=x onerror=alert(1)>',
];

// The row's own icons are lucide's drawings.
const injected = 'img, script, iframe, svg:not(.lucide), object, embed, b, i, a[href]';

beforeEach(() => {
  useServerStore.getState().reset();
  useExternalLinkStore.getState().clearPendingLink();
});
afterEach(() => {
  delete (window as { __pwned?: number }).__pwned;
});

describe('hostile message content', () => {
  it.each(hostileLines.map((line, index) => [index, line]))('line %i renders as its own text and nothing else', (_index, line) => {
    const { container } = render(
      <div data-testid="content">
        <MessageContent content={line} />
      </div>,
    );
    const root = screen.getByTestId('content');
    expect(root.textContent).toBe(line);
    expect(container.querySelectorAll(injected)).toHaveLength(0);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it('renders the whole fixture inside a row, its preview and its reply as text', () => {
    const content = hostileLines.join('\n');
    const message: Message = makeMessage({
      content,
      linkPreview: {
        url: 'https://ok.test/',
        siteName: '<b>Site</b>',
        title: '<img src=x onerror=alert(1)>',
        description: '<script>alert(1)</script>',
        imageUrl: 'javascript:alert(1)',
      },
      replyTo: { authorId: 'u2', authorDisplayName: '<i>Eve</i>', authorAvatarUrl: null, content: '<img src=y onerror=alert(2)>', isDeleted: false },
      authorDisplayName: '<script>x</script>',
      authorAvatarUrl: null,
    });
    const { container } = render(<MessageRow message={message} showHeader />);
    expect(container.querySelector('.message-content')!.textContent).toBe(content);
    expect(container.querySelector('.link-preview-card-title')!.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(container.querySelector('.link-preview-card-site')!.textContent).toBe('<b>Site</b>');
    expect(container.querySelector('.message-reply-text')!.textContent).toBe('<img src=y onerror=alert(2)>');
    expect(container.querySelector('.message-author')!.textContent).toBe('<script>x</script>');
    // A preview image that is not a web address is never requested.
    expect(container.querySelectorAll(injected)).toHaveLength(0);
  });
});

describe('links in messages', () => {
  it('opens a link only through the confirmation, by click, middle click and Enter, and gives it no address to follow', () => {
    render(<MessageContent content="read https://docs.test/guide." />);
    const link = screen.getByRole('link', { name: 'https://docs.test/guide' });
    expect(link.getAttribute('href')).toBeNull();
    for (const open of [() => fireEvent.click(link), () => fireEvent(link, new MouseEvent('auxclick', { bubbles: true, button: 1 })), () => fireEvent.keyDown(link, { key: 'Enter' })]) {
      useExternalLinkStore.getState().clearPendingLink();
      open();
      expect(useExternalLinkStore.getState().pendingLink).toEqual({ url: 'https://docs.test/guide', title: 'https://docs.test/guide', host: 'docs.test' });
    }
  });

  it('falls back to the placeholder when the preview image fails to load', () => {
    const { container } = render(
      <LinkPreviewCard preview={{ url: 'https://a.test/x', siteName: null, title: null, description: null, imageUrl: 'https://img.test/p.png' }} />,
    );
    const image = container.querySelector('img')!;
    fireEvent.error(image);
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('.link-preview-card-media.is-placeholder')).not.toBeNull();
    expect(container.querySelector('.link-preview-card-site')!.textContent).toBe('a.test');
    fireEvent.click(container.querySelector('.link-preview-card-surface')!);
    expect(useExternalLinkStore.getState().pendingLink?.url).toBe('https://a.test/x');
  });
});

describe('names, pills and links without their direction overrides, set apart from the text around them', () => {
  const override = '\u202E';
  const roleId = '6f1c2d3e-0000-4000-8000-000000000001';
  const userId = '6f1c2d3e-0000-4000-8000-000000000002';
  const spoofedLink = `https://evil.invalid/${override}moc.elgoog.www`;
  beforeEach(() => {
    useServerStore.setState({
      activeServerId: 's1',
      members: { s1: [makeMember({ userId, displayName: `${override}ecilA`, roleIds: [] })] },
      roles: { s1: [{ id: roleId, name: `${override}srotaredom`, colorHex: null, position: 1, isSystemDefault: false } as Role] },
    });
  });

  /** The text shown for the hostile value, and whether a `<bdi>` holds exactly it. */
  const isolated = (root: Element, selector: string) => {
    const bdi = root.querySelector(`${selector} bdi, bdi${selector}`);
    return bdi?.textContent ?? null;
  };

  it.each<[string, () => Element, string, string]>([
    ['a role pill', () => render(<MessageContent content={`<@&${roleId}> read this`} />).container, '.message-mention-pill.is-role', 'srotaredom'],
    ['a user pill', () => render(<MessageContent content={`hi <@${userId}> there`} />).container, '.message-mention-pill', 'ecilA'],
    ['a link text, its reordering made visible', () => render(<MessageContent content={`see ${spoofedLink} now`} />).container, '.message-inline-link', 'https://evil.invalid/%E2%80%AEmoc.elgoog.www'],
    [
      'the author of a row',
      () => render(<MessageRow message={makeMessage({ authorDisplayName: `${override}ecilA`, content: 'hello' })} showHeader />).container,
      '.message-author',
      'ecilA',
    ],
    [
      'the author of a quoted reply',
      () =>
        render(
          <MessageRow
            message={makeMessage({ replyTo: { authorId: 'u2', authorDisplayName: `${override}ecilA`, authorAvatarUrl: null, content: 'x', isDeleted: false } })}
            showHeader
          />,
        ).container,
      '.message-reply-author',
      'ecilA',
    ],
  ])('%s', (_, mount, selector, shown) => {
    expect(isolated(mount(), selector)).toBe(shown);
  });

  it('a link turned around by an override opens its confirmation under the spelt-out address', () => {
    const { container } = render(<MessageContent content={`see ${spoofedLink}`} />);
    fireEvent.click(container.querySelector('.message-inline-link')!);
    expect(useExternalLinkStore.getState().pendingLink?.title).toBe('https://evil.invalid/%E2%80%AEmoc.elgoog.www');
  });

  it('the typing strip takes the override out and sets a right-to-left name apart', () => {
    const entry = (displayName: string) => ({ channelId: 'c1', userId: displayName, username: displayName, displayName });
    const t = (key: string, params?: Record<string, unknown>) => `${key}:${JSON.stringify(params)}`;
    expect(typingText([entry(`${override}ecilA`), entry('علی')], t as never)).toBe(
      `typing.two:${JSON.stringify({ first: 'ecilA', second: '\u2068علی\u2069' })}`,
    );
  });

  it('the link confirmation shows the address that opens, with hidden and reordering characters spelt out', () => {
    useExternalLinkStore.setState({ pendingLink: { url: `https://a.test/\u200Bx${override}y`, title: `${override}eltit`, host: 'a.test' } });
    render(<ExternalLinkModal />);
    expect(screen.getByRole('dialog').querySelector('code')!.textContent).toBe('https://a.test/%E2%80%8Bx%E2%80%AEy');
    expect(isolated(screen.getByRole('dialog'), 'strong')).toBe('eltit');
  });
});
