// Link previews. The local service never fetches the address it is given (a
// test double must not reach out to the network): it describes the link from
// the address alone, which is enough for the client's card and for tests.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { LinkPreviewRecord } from '../records/socialState.js';

const maxUrlLength = 2048;

function webUrl(value: unknown): URL | null {
  if (typeof value !== 'string' || value.length === 0 || value.length > maxUrlLength) return null;
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
  } catch {
    return null;
  }
}

/** The path as read, or as written where it holds an escape that is not UTF-8 ("100%", "%E0%A4%A"). */
function readablePath(url: URL): string {
  try {
    return decodeURIComponent(url.pathname);
  } catch {
    return url.pathname;
  }
}

function describeLink(url: URL): LinkPreviewRecord {
  const path = readablePath(url).replace(/\/+$/, '');
  return {
    url: url.href,
    siteName: url.hostname,
    title: path ? `${url.hostname}${path}` : url.hostname,
    description: null,
    imageUrl: null,
  };
}

/**
 * The preview of a sent message. The service describes the link itself, as a
 * real one fetches the page: a sender asks for the preview of a link the
 * message holds, but its site name, title, text and image are never taken, so
 * no sender can make a link read as another site.
 */
export function attachedPreview(value: unknown, content: string): LinkPreviewRecord | null {
  if (!value || typeof value !== 'object') return null;
  const asked = (value as Record<string, unknown>).url;
  const url = webUrl(asked);
  if (!url || !content.includes(String(asked))) return null;
  return { ...describeLink(url), url: String(asked) };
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
