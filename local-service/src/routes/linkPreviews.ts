// Link previews. The local service never fetches the address it is given (a
// test double must not reach out to the network): it describes the link from
// the address alone, which is enough for the client's card and for tests.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { LinkPreviewRecord } from '../socialState.js';

const maxUrlLength = 2048;
const maxTextLength = 300;

function webUrl(value: unknown): URL | null {
  if (typeof value !== 'string' || value.length === 0 || value.length > maxUrlLength) return null;
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
  } catch {
    return null;
  }
}

export function describeLink(url: URL): LinkPreviewRecord {
  const path = decodeURIComponent(url.pathname).replace(/\/+$/, '');
  return {
    url: url.href,
    siteName: url.hostname,
    title: path ? `${url.hostname}${path}` : url.hostname,
    description: null,
    imageUrl: null,
  };
}

function optionalText(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value.slice(0, maxTextLength) : null;
}

/**
 * The preview a sender attached to a message, kept only when it is well formed
 * and describes a link the message holds; anything else is dropped.
 */
export function attachedPreview(value: unknown, content: string): LinkPreviewRecord | null {
  if (!value || typeof value !== 'object') return null;
  const preview = value as Record<string, unknown>;
  const url = webUrl(preview.url);
  if (!url || !content.includes(String(preview.url))) return null;
  const image = webUrl(preview.imageUrl);
  return {
    url: String(preview.url),
    siteName: optionalText(preview.siteName),
    title: optionalText(preview.title),
    description: optionalText(preview.description),
    imageUrl: image ? image.href : null,
  };
}

const resolve: Handler = (ctx) => {
  me(ctx);
  const url = webUrl(bodyObject(ctx.body).url);
  if (!url) throw new ApiError(400, 'link_previews.invalid_url', 'Only http and https links have previews.');
  return ok(describeLink(url));
};

export const linkPreviewHandlers: Record<string, Handler> = {
  'POST /api/link-previews/resolve': resolve,
};
