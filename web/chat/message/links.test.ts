import { describe, expect, it } from 'vitest';
import { findPreviewableUrl, getLinkHost, isHttpUrl, splitLinks, trimLinkUrl } from './links';

const shape = (text: string) => splitLinks(text, 'p').map((segment) => [segment.type, segment.value] as const);

describe('links in message text', () => {
  it.each([
    ['a balanced pair stays inside, the stop stays out', 'see https://x.com/a_(b).', [['text', 'see '], ['url', 'https://x.com/a_(b)'], ['text', '.']]],
    ['a link inside parentheses', '(https://x.com/a)', [['text', '('], ['url', 'https://x.com/a'], ['text', ')']]],
    ['an unpaired ")" after a stop', 'https://x.com/a.)', [['url', 'https://x.com/a.'], ['text', ')']]],
    ['a scheme in capitals', 'HTTPS://X.COM', [['url', 'HTTPS://X.COM']]],
    ['only punctuation after the scheme', 'go http://... now', [['text', 'go '], ['text', 'http://'], ['text', '...'], ['text', ' now']]],
    ['a "<" ends the link', 'https://x.com/a<b', [['url', 'https://x.com/a'], ['text', '<b']]],
    ['javascript: is never a link', 'javascript:alert(1)', [['text', 'javascript:alert(1)']]],
    ['a scheme glued to a word is no link', 'xhttps://x.com', [['text', 'xhttps://x.com']]],
    ['two links', 'https://a.io, https://b.io!', [['url', 'https://a.io'], ['text', ','], ['text', ' '], ['url', 'https://b.io'], ['text', '!']]],
  ])('%s', (_name, text, expected) => {
    expect(shape(text)).toEqual(expected);
    expect(splitLinks(text, 'p').map((segment) => segment.value).join('')).toBe(text);
  });

  it('numbers the keys under the prefix', () => {
    expect(splitLinks('a https://x.io b', 'text:2').map((segment) => segment.key)).toEqual(['text:2:text:0', 'text:2:url:1', 'text:2:text:2']);
  });

  it.each([
    ['https://WWW.Example.com/x', 'example.com', true],
    ['http://www.www.a.io', 'www.a.io', true],
    ['javascript:alert(1)', '', false],
    ['ftp://files.example.com', 'files.example.com', false],
    ['', null, false],
    ['not a url', null, false],
  ])('%s: host %s, web link %s', (url, host, web) => {
    expect(getLinkHost(url)).toBe(host);
    expect(isHttpUrl(url)).toBe(web);
  });

  it('trims prose punctuation and finds the first previewable link', () => {
    expect(trimLinkUrl('  https://x.io/a?!;: ')).toBe('https://x.io/a');
    expect(findPreviewableUrl('first http://... then https://b.io/page.')).toBe('https://b.io/page');
    expect(findPreviewableUrl('no links here')).toBeNull();
  });
});
