// The composer's preview of the first link of a draft: resolved once the link
// has settled, one request at a time, and never for a link the user dismissed.
import { useCallback, useEffect, useState } from 'react';
import { linkPreviewApi } from '../../core/api';
import type { LinkPreview } from '../../core/records';
import { findPreviewableUrl } from './links';

interface LinkPreviewOptions {
  disabled?: boolean;
  debounceMs?: number;
}

export interface LinkPreviewState {
  preview: LinkPreview | null;
  loading: boolean;
  url: string | null;
  isSuppressed: boolean;
  dismissPreview: () => void;
}

interface Resolved {
  url: string;
  preview: LinkPreview | null;
}

export function useLinkPreview(text: string, { disabled = false, debounceMs = 350 }: LinkPreviewOptions = {}): LinkPreviewState {
  const url = findPreviewableUrl(text);
  const [dismissedUrl, setDismissedUrl] = useState<string | null>(null);
  const [resolved, setResolved] = useState<Resolved | null>(null);
  const [loadingUrl, setLoadingUrl] = useState<string | null>(null);

  // The dismissal is forgotten only once the text holds no link at all.
  if (url === null && dismissedUrl !== null) setDismissedUrl(null);

  const active = url !== null && !disabled && url !== dismissedUrl;

  useEffect(() => {
    if (!active || url === null) return undefined;
    const controller = new AbortController();
    let current = true;
    const timer = setTimeout(() => {
      setLoadingUrl(url);
      linkPreviewApi
        .resolve(url, controller.signal)
        .then(
          (preview) => preview ?? null,
          () => null,
        )
        .then((preview) => {
          if (!current) return;
          setResolved({ url, preview });
          setLoadingUrl(null);
        });
    }, debounceMs);
    return () => {
      current = false;
      clearTimeout(timer);
      controller.abort();
      setLoadingUrl(null);
    };
  }, [active, url, debounceMs]);

  const dismissPreview = useCallback(() => {
    if (url !== null) setDismissedUrl(url);
  }, [url]);

  return {
    // Only the answer for the link in the text now counts.
    preview: active && resolved?.url === url ? resolved.preview : null,
    loading: active && loadingUrl === url,
    url,
    isSuppressed: url !== null && url === dismissedUrl,
    dismissPreview,
  };
}
