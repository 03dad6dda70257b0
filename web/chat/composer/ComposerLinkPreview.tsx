// The card of the draft's first link above a composer's text, while it loads
// or once described, until the user dismisses it.
import { LinkPreviewCard } from '../message/LinkPreviewCard';
import type { LinkPreviewState } from '../message/useLinkPreview';

export function ComposerLinkPreview({ linkPreview }: { linkPreview: LinkPreviewState }) {
  if ((!linkPreview.loading && !linkPreview.preview) || linkPreview.isSuppressed) return null;
  return (
    <LinkPreviewCard
      className="is-composer-preview"
      preview={linkPreview.preview}
      url={linkPreview.url}
      loading={linkPreview.loading}
      dismissible
      onDismiss={linkPreview.dismissPreview}
    />
  );
}
