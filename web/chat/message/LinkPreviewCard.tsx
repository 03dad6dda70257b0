// The card of a link preview. The sender chose its texts, so the card also
// shows the real address, and opening goes through the confirmation.
import { ExternalLink, Globe, X } from 'lucide-react';
import { useState } from 'react';
import { labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { LinkPreview } from '../../core/records';
import { requestExternalLinkOpen } from '../../core/shell/externalLinks';
import { getLinkHost, isHttpUrl } from './links';

interface LinkPreviewCardProps {
  preview: LinkPreview | null;
  url?: string | null;
  loading?: boolean;
  dismissible?: boolean;
  onDismiss?: () => void;
  className?: string;
}

function PreviewMedia({ imageUrl, alt }: { imageUrl: string | null; alt: string }) {
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  // Only web images; one that fails to load (the policy may refuse its host) falls back.
  const usable = imageUrl && isHttpUrl(imageUrl) && failedUrl !== imageUrl ? imageUrl : null;
  return (
    <span className={`link-preview-card-media${usable ? '' : ' is-placeholder'}`}>
      {usable ? (
        <img src={usable} alt={alt} loading="lazy" referrerPolicy="no-referrer" onError={() => setFailedUrl(usable)} />
      ) : (
        <Globe className="link-preview-card-placeholder-icon" size={22} aria-hidden="true" />
      )}
    </span>
  );
}

export function LinkPreviewCard({ preview, url = null, loading = false, dismissible = false, onDismiss, className }: LinkPreviewCardProps) {
  const { t } = useI18n();
  const cardUrl = preview?.url || url || null;
  if (!cardUrl && !loading) return null;
  const site = labelText(preview?.siteName).trim() || labelText(getLinkHost(cardUrl), 'address') || t('chat.linkCard.fallbackSite');
  const title = loading ? t('chat.linkCard.loadingTitle') : labelText(preview?.title).trim() || site;
  const description = loading ? t('chat.linkCard.loadingDescription') : labelText(preview?.description).trim() || null;
  const classes = ['link-preview-card', loading ? 'is-loading' : '', dismissible ? 'is-dismissible' : '', className ?? ''].filter(Boolean).join(' ');

  return (
    <div className={classes}>
      <button
        type="button"
        className="link-preview-card-surface"
        disabled={!cardUrl}
        onClick={() => {
          if (cardUrl) requestExternalLinkOpen(cardUrl, { title });
        }}
      >
        <PreviewMedia key={preview?.imageUrl ?? ''} imageUrl={preview?.imageUrl ?? null} alt={title} />
        <span className="link-preview-card-copy">
          <bdi className="link-preview-card-site">{site}</bdi>
          <bdi className="link-preview-card-title">{title}</bdi>
          {description ? <bdi className="link-preview-card-description">{description}</bdi> : null}
          {/* The address that opens, with nothing in it that could reorder or hide a part. */}
          {cardUrl ? <bdi className="link-preview-card-url">{labelText(cardUrl, 'address')}</bdi> : null}
        </span>
        <span className="link-preview-card-action">
          <ExternalLink size={14} aria-hidden="true" />
        </span>
      </button>
      {dismissible && onDismiss ? (
        <button
          type="button"
          className="link-preview-card-dismiss"
          aria-label={t('chat.linkCard.dismiss')}
          onClick={(event) => {
            event.preventDefault();
            event.stopPropagation();
            onDismiss();
          }}
        >
          <X size={14} aria-hidden="true" />
        </button>
      ) : null}
    </div>
  );
}
