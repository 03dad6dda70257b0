// Links from messages, previews and profiles never open directly: they wait in
// the confirmation dialog, and only http and https links get that far.
import { useExternalLinkStore } from '../stores';

/** True for an absolute http or https address. */
export function isHttpUrl(value: string | null | undefined): boolean {
  if (!value) return false;
  try {
    const { protocol } = new URL(value);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/** The host name without one leading "www."; null when the text is no address. */
export function getLinkHost(value: string | null | undefined): string | null {
  if (!value) return null;
  try {
    return new URL(value).hostname.replace(/^www\./i, '');
  } catch {
    return null;
  }
}

/** Asks the user to confirm the link; anything that is not http or https is dropped silently. */
export function requestExternalLinkOpen(url: string, options: { title?: string | null } = {}): void {
  if (!isHttpUrl(url)) return;
  const title = options.title?.trim() || null;
  useExternalLinkStore.getState().requestLinkOpen({ title, url, host: getLinkHost(url) });
}
