import { Earth, ExternalLink } from 'lucide-react';
import { useState } from 'react';
import { labelText } from '../format';
import { Label } from '../ui/Label';
import { useI18n } from '../i18n';
import { toast, useExternalLinkStore } from '../stores';
import { openExternalUrl } from '../bridge';
import { ModalFrame } from '../ui/ModalFrame';

/**
 * How long the dialog waits for the shell to take the link. It answers within
 * moments; a call it never answers must not leave the window locked.
 */
export const linkOpenWaitMs = 10_000;

/** The confirmation a link passes before the system browser opens it. */
export function ExternalLinkModal() {
  const { t } = useI18n();
  const pendingLink = useExternalLinkStore((state) => state.pendingLink);
  const clearPendingLink = useExternalLinkStore((state) => state.clearPendingLink);
  const [opening, setOpening] = useState(false);

  if (!pendingLink) return null;

  const open = async () => {
    setOpening(true);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const gaveUp = new Promise<never>((_resolve, reject) => {
      timer = setTimeout(() => reject(new Error('the link was not taken in time')), linkOpenWaitMs);
    });
    try {
      await Promise.race([openExternalUrl(pendingLink.url), gaveUp]);
      clearPendingLink();
    } catch {
      toast.error(t('externalLink.error.openFailed'));
    } finally {
      clearTimeout(timer);
      setOpening(false);
    }
  };

  const title = pendingLink.title || pendingLink.host || t('externalLink.modal.defaultTitle');

  return (
    <ModalFrame
      surface="link-confirmation"
      backdropClassName="external-link-backdrop"
      className="external-link-modal"
      kicker={t('externalLink.modal.kicker')}
      title={t('externalLink.modal.title')}
      body={t('externalLink.modal.body')}
      closable={!opening}
      onClose={clearPendingLink}
    >
      <div className="external-link-modal-card">
        <span className="external-link-modal-icon">
          <Earth strokeWidth={2.1} aria-hidden="true" />
        </span>
        <div className="external-link-modal-copy">
          <strong>
            <Label text={title} />
          </strong>
          {pendingLink.host ? <Label text={pendingLink.host} kind="address" /> : null}
          {/* The address that will open, with nothing in it that could reorder or hide a part. */}
          <code>{labelText(pendingLink.url, 'address')}</code>
        </div>
        <ExternalLink className="external-link-modal-launch-icon" aria-hidden="true" />
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" disabled={opening} onClick={clearPendingLink}>
          {t('common.cancel')}
        </button>
        <button type="button" className="primary-button-inline" disabled={opening} onClick={() => void open()}>
          {opening ? t('externalLink.modal.opening') : t('externalLink.modal.open')}
        </button>
      </div>
    </ModalFrame>
  );
}
