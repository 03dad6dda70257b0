// Finding links in message text. Only http and https become links; whatever
// else matches stays text exactly as written.
import { getLinkHost, isHttpUrl } from '../../core/shell/externalLinks';

export { getLinkHost, isHttpUrl };

interface LinkSegment {
  key: string;
  type: 'text' | 'url';
  value: string;
  /** Only for `url`: equal to `value`. */
  url?: string;
}

const linkPattern = /\bhttps?:\/\/[^\s<]+/gi;

const trailingPunctuation = new Set(['.', ',', '!', '?', ';', ':']);

/** More ")" than "(" in the whole text. */
function hasUnbalancedCloseParen(text: string): boolean {
  let balance = 0;
  for (const char of text) {
    if (char === '(') balance -= 1;
    else if (char === ')') balance += 1;
  }
  return balance > 0;
}

/** Drops what usually follows a link in prose: trailing punctuation, an unpaired ")". */
export function trimLinkUrl(candidate: string): string {
  let text = candidate.trim();
  while (text.length > 0 && trailingPunctuation.has(text[text.length - 1]!)) text = text.slice(0, -1);
  while (text.endsWith(')') && hasUnbalancedCloseParen(text)) text = text.slice(0, -1);
  return text;
}

export function findPreviewableUrl(text: string): string | null {
  for (const match of text.matchAll(linkPattern)) {
    const trimmed = trimLinkUrl(match[0]);
    if (isHttpUrl(trimmed)) return trimmed;
  }
  return null;
}

/** Text and link segments that put together give back the input. */
export function splitLinks(text: string, prefix: string): LinkSegment[] {
  const segments: LinkSegment[] = [];
  let counter = 0;
  const push = (type: LinkSegment['type'], value: string) => {
    segments.push(type === 'url' ? { key: `${prefix}:url:${counter}`, type, value, url: value } : { key: `${prefix}:text:${counter}`, type, value });
    counter += 1;
  };
  let cursor = 0;
  for (const match of text.matchAll(linkPattern)) {
    if (match.index > cursor) push('text', text.slice(cursor, match.index));
    const whole = match[0];
    const cut = trimLinkUrl(whole);
    // The pattern never matches leading whitespace, so the cut form is a prefix of the match.
    push(isHttpUrl(cut) ? 'url' : 'text', cut);
    if (cut.length < whole.length) push('text', whole.slice(cut.length));
    cursor = match.index + whole.length;
  }
  if (cursor < text.length) push('text', text.slice(cursor));
  return segments;
}
