// The general tab: the server's banner and icon (uploaded, replaced or removed),
// its name, and a summary of the server. Without the settings permission it is
// read-only.
import { useRef, useState } from 'react';
import { serverApi } from '../../../core/api';
import { formatDate, formatNumber, labelText, serverInitials, labelSource } from '../../../core/format';
import { getApiErrorMessage, useI18n, type DictionaryKey } from '../../../core/i18n';
import type { Server } from '../../../core/records';
import { toast } from '../../../core/stores';
import { Label } from '../../../core/ui/Label';
import { refreshAfterChange } from '../refreshAfterChange';
import { StorageUploadError, takePickedFile, uploadImage } from '../uploadImage';
import { bannerBackground } from './cssUrl';

const serverNameMaxLength = 100;
const imageTypes = 'image/png,image/jpeg,image/webp';

interface GeneralTabProps {
  server: Server;
  canManage: boolean;
  isOwner: boolean;
  onSaved: (server: Server) => void;
  onRefreshData: () => Promise<void>;
  onClose: () => void;
}

type MediaKind = 'icon' | 'banner';

const mediaTexts: Record<MediaKind, { uploadFailed: DictionaryKey; removeFailed: DictionaryKey; updated: DictionaryKey; removed: DictionaryKey }> = {
  icon: {
    uploadFailed: 'serverSettings.iconUploadFailed',
    removeFailed: 'serverSettings.iconRemoveFailed',
    updated: 'serverSettings.general.iconUpdated',
    removed: 'serverSettings.general.iconRemoved',
  },
  banner: {
    uploadFailed: 'serverSettings.bannerUploadFailed',
    removeFailed: 'serverSettings.bannerRemoveFailed',
    updated: 'serverSettings.general.backgroundUpdated',
    removed: 'serverSettings.general.backgroundRemoved',
  },
};

export function GeneralTab({ server, canManage, isOwner, onSaved, onRefreshData, onClose }: GeneralTabProps) {
  const { t, locale } = useI18n();
  // The field starts over whenever the stored name changes.
  // The field edits the name as it was sent.
  const sent = labelSource(server.name);
  const [draft, setDraft] = useState({ base: sent, value: sent });
  const name = draft.base === sent ? draft.value : sent;
  const setName = (value: string) => setDraft({ base: sent, value });
  const [saving, setSaving] = useState(false);
  const [busy, setBusy] = useState<Record<MediaKind, boolean>>({ icon: false, banner: false });
  const iconInput = useRef<HTMLInputElement>(null);
  const bannerInput = useRef<HTMLInputElement>(null);

  const trimmed = name.trim();
  const hasImage = !!server.backgroundUrl;
  const setKindBusy = (kind: MediaKind, value: boolean) => setBusy((current) => ({ ...current, [kind]: value }));

  const rename = async () => {
    setSaving(true);
    try {
      const saved = await serverApi.update(server.id, { name: trimmed });
      onSaved(saved);
      toast.success(t('serverSettings.general.updateSuccess'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.updateFailed'));
      setSaving(false);
      return;
    }
    await refreshAfterChange(onRefreshData);
    onClose();
  };

  const upload = async (kind: MediaKind, input: HTMLInputElement | null) => {
    const file = input ? takePickedFile(input) : null;
    if (!file) return;
    setKindBusy(kind, true);
    try {
      const saved = await uploadImage(file, {
        createSession: (request) =>
          kind === 'icon' ? serverApi.createIconUploadSession(server.id, request) : serverApi.createBackgroundUploadSession(server.id, request),
        finish: (objectKey) =>
          kind === 'icon' ? serverApi.finalizeIconUpload(server.id, { objectKey }) : serverApi.finalizeBackgroundUpload(server.id, { objectKey }),
      });
      onSaved(saved);
      await refreshAfterChange(onRefreshData);
      toast.success(t(mediaTexts[kind].updated));
    } catch (error) {
      toast.error(error instanceof StorageUploadError ? t(mediaTexts[kind].uploadFailed) : getApiErrorMessage(error, mediaTexts[kind].uploadFailed));
    } finally {
      setKindBusy(kind, false);
    }
  };

  const remove = async (kind: MediaKind) => {
    setKindBusy(kind, true);
    try {
      const saved = kind === 'icon' ? await serverApi.deleteIcon(server.id) : await serverApi.deleteBackground(server.id);
      onSaved(saved);
      await refreshAfterChange(onRefreshData);
      toast.success(t(mediaTexts[kind].removed));
    } catch (error) {
      toast.error(getApiErrorMessage(error, mediaTexts[kind].removeFailed));
    } finally {
      setKindBusy(kind, false);
    }
  };

  const created = formatDate(server.createdAt, undefined, locale);

  return (
    <div className="server-settings-general">
      <div className="settings-scroll">
        <section className="settings-profile-card server-media-card">
          <div
            className={`settings-profile-banner server-media-banner${hasImage ? ' has-image' : ''}`}
            style={hasImage ? { backgroundImage: bannerBackground(server.backgroundUrl!) } : undefined}
            data-testid="server-media-banner"
          >
            <div className="server-media-banner-copy">
              <span className="section-kicker">{t('serverSettings.general.bannerKicker')}</span>
              <strong className="server-media-banner-name">
                <Label text={server.name} />
              </strong>
              <span>{t('serverSettings.general.bannerBody')}</span>
            </div>
          </div>
          <div className="server-media-row">
            <div className="settings-profile-avatar server-media-avatar">
              {server.iconUrl ? <img src={server.iconUrl} alt={labelText(server.name)} /> : <span>{serverInitials(server.name)}</span>}
            </div>
            <div className="settings-profile-actions">
              <strong>{t('serverSettings.general.appearanceTitle')}</strong>
              <p>{t('serverSettings.general.appearanceBody')}</p>
              <div className="settings-profile-buttons">
                <input
                  ref={iconInput}
                  type="file"
                  className="settings-hidden-file-input"
                  accept={imageTypes}
                  data-testid="server-icon-input"
                  onChange={() => void upload('icon', iconInput.current)}
                />
                <button type="button" className="ghost-button-inline" disabled={!canManage || busy.icon} onClick={() => iconInput.current?.click()}>
                  {busy.icon ? t('serverSettings.general.iconUploading') : t(server.iconUrl ? 'serverSettings.general.iconChange' : 'serverSettings.general.iconAdd')}
                </button>
                <input
                  ref={bannerInput}
                  type="file"
                  className="settings-hidden-file-input"
                  accept={imageTypes}
                  data-testid="server-banner-input"
                  onChange={() => void upload('banner', bannerInput.current)}
                />
                <button type="button" className="ghost-button-inline" disabled={!canManage || busy.banner} onClick={() => bannerInput.current?.click()}>
                  {busy.banner ? t('serverSettings.general.backgroundUploading') : t(hasImage ? 'serverSettings.general.backgroundChange' : 'serverSettings.general.backgroundAdd')}
                </button>
                <button type="button" className="soft-button" disabled={!canManage || busy.icon || !server.iconUrl} onClick={() => void remove('icon')}>
                  {t('serverSettings.general.removeIcon')}
                </button>
                <button type="button" className="soft-button" disabled={!canManage || busy.banner || !hasImage} onClick={() => void remove('banner')}>
                  {t('serverSettings.general.removeBackground')}
                </button>
              </div>
            </div>
          </div>
        </section>

        <section className="modal-card server-identity-card">
          <header className="settings-section-head">
            <div>
              <h3>{t('serverSettings.general.identityTitle')}</h3>
              <p>{t('serverSettings.general.identityBody')}</p>
            </div>
            <span className="settings-chip">{t(isOwner ? 'serverSettings.general.ownerChip' : 'serverSettings.general.adminChip')}</span>
          </header>
          <label className="field-stack">
            <span className="field-label">{t('serverSettings.general.nameLabel')}</span>
            <input
              className="field-input"
              value={name}
              maxLength={serverNameMaxLength}
              disabled={!canManage}
              onChange={(event) => setName(event.target.value)}
            />
          </label>
        </section>

        <section className="modal-card server-identity-card">
          <header className="settings-section-head">
            <div>
              <h3>{t('serverSettings.general.summaryTitle')}</h3>
              <p>{t('serverSettings.general.summaryBody')}</p>
            </div>
          </header>
          <dl className="server-summary-grid">
            <div>
              <dt>{t('serverSettings.general.memberLabel')}</dt>
              <dd>{formatNumber(server.memberCount ?? 0, undefined, locale)}</dd>
            </div>
            <div>
              <dt>{t('serverSettings.general.ownershipLabel')}</dt>
              <dd>{t(isOwner ? 'serverSettings.general.ownershipSelf' : 'serverSettings.general.ownershipOther')}</dd>
            </div>
            <div>
              <dt>{t('serverSettings.general.createdAtLabel')}</dt>
              <dd>{created}</dd>
            </div>
            <div>
              <dt>{t('serverSettings.general.appearanceLabel')}</dt>
              <dd>{t(server.iconUrl || hasImage ? 'serverSettings.general.appearanceRich' : 'serverSettings.general.appearanceDefault')}</dd>
            </div>
          </dl>
        </section>
      </div>
      <div className="modal-actions">
        <button type="button" className="primary-button-inline" disabled={!canManage || saving || trimmed === ''} onClick={() => void rename()}>
          {saving ? t('serverSettings.general.saveBusy') : t('serverSettings.general.save')}
        </button>
      </div>
    </div>
  );
}
