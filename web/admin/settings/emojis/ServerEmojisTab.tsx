// The emojis tab: upload a new emoji (a name and a PNG, GIF or WebP image),
// rename or delete the server's own emojis, and see those that come from other
// servers, read-only.
import { useCallback, useEffect, useRef, useState } from 'react';
import { serverApi } from '../../../core/api';
import { formatNumber, isolateText, labelText, labelSource } from '../../../core/format';
import { getApiErrorMessage, useI18n } from '../../../core/i18n';
import type { CustomEmoji, Server } from '../../../core/records';
import { toast } from '../../../core/stores';
import { useLatestRequest } from '../../shared/useLatestRequest';
import { refreshAfterChange } from '../refreshAfterChange';
import { StorageUploadError, uploadImage } from '../uploadImage';
import { useBusyIds } from '../useBusyIds';
import { emojiNameMaxLength, isGifFile } from './isGifFile';
import { Label } from '../../../core/ui/Label';

interface EmojisTabProps {
  server: Server;
  onRefreshData: () => Promise<void>;
}

interface Draft {
  name: string;
  file: File | null;
}

const emptyDraft: Draft = { name: '', file: null };

export function ServerEmojisTab({ server, onRefreshData }: EmojisTabProps) {
  const { t, locale } = useI18n();
  const [emojis, setEmojis] = useState<CustomEmoji[]>([]);
  const [loading, setLoading] = useState(true);
  const [creating, setCreating] = useState(false);
  const [draft, setDraft] = useState<Draft>(emptyDraft);
  const [names, setNames] = useState<Record<string, string>>({});
  const fileInput = useRef<HTMLInputElement>(null);
  const guard = useLatestRequest();
  const saving = useBusyIds();
  const deleting = useBusyIds();

  const resetDraft = () => {
    setDraft(emptyDraft);
    if (fileInput.current) fileInput.current.value = '';
  };

  const load = useCallback(() => {
    const ticket = guard.begin();
    return serverApi
      .getEmojis(server.id)
      .then(
        (answer) => {
          if (!guard.isLatest(ticket)) return;
          setEmojis(answer);
          setNames(Object.fromEntries(answer.map((emoji) => [emoji.id, labelSource(emoji.name)])));
        },
        (error: unknown) => {
          if (guard.isLatest(ticket)) toast.error(getApiErrorMessage(error, 'serverSettings.emojisLoadFailed'));
        },
      )
      .finally(() => {
        if (guard.isLatest(ticket)) setLoading(false);
      });
  }, [guard, server.id]);

  // The settings mount the tab afresh for each server, so the draft starts empty there.
  useEffect(() => {
    void load();
  }, [load]);

  const afterChange = async () => {
    await load();
    await refreshAfterChange(onRefreshData);
  };

  const create = async () => {
    const file = draft.file;
    const name = draft.name.trim();
    if (!file || !name) return;
    setCreating(true);
    try {
      await uploadImage(file, {
        createSession: (request) => serverApi.createEmojiUploadSession(server.id, request),
        finish: (objectKey) => serverApi.createEmoji(server.id, { name, objectKey, isAnimated: isGifFile(file) }),
      });
    } catch (error) {
      toast.error(error instanceof StorageUploadError ? t('serverSettings.emojiCreateFailed') : getApiErrorMessage(error, 'serverSettings.emojiCreateFailed'));
      setCreating(false);
      return;
    }
    toast.success(t('serverSettings.emojis.createSuccess'));
    resetDraft();
    setCreating(false);
    await afterChange();
  };

  const rename = (emoji: CustomEmoji) => {
    const name = (names[emoji.id] ?? labelSource(emoji.name)).trim();
    if (!name) {
      toast.error(t('serverSettings.emojis.nameEmpty'));
      return;
    }
    void saving.run(emoji.id, async () => {
      try {
        await serverApi.updateEmoji(server.id, emoji.id, { name });
      } catch (error) {
        toast.error(getApiErrorMessage(error, 'serverSettings.emojiUpdateFailed'));
        return;
      }
      toast.success(t('serverSettings.emojis.updateSuccess'));
      await afterChange();
    });
  };

  const remove = (emoji: CustomEmoji) => {
    if (!window.confirm(t('serverSettings.emojis.deleteConfirm', { name: isolateText(emoji.name) }))) return;
    void deleting.run(emoji.id, async () => {
      try {
        await serverApi.deleteEmoji(server.id, emoji.id);
      } catch (error) {
        toast.error(getApiErrorMessage(error, 'serverSettings.emojiDeleteFailed'));
        return;
      }
      toast.success(t('serverSettings.emojis.deleteSuccess'));
      await afterChange();
    });
  };

  const own = emojis.filter((emoji) => !emoji.isExternal);
  const external = emojis.filter((emoji) => emoji.isExternal);
  const kindText = (emoji: CustomEmoji) => t(emoji.isAnimated ? 'serverSettings.emojis.animated' : 'serverSettings.emojis.static');

  return (
    <div className="server-settings-stack">
      <section className="modal-card">
        <header className="settings-section-head">
          <div>
            <h3>{t('serverSettings.emojis.createTitle')}</h3>
            <p>{t('serverSettings.emojis.createBody')}</p>
          </div>
          <span className="settings-chip">{t('serverSettings.emojis.createChip')}</span>
        </header>
        <div className="emoji-create-card">
          <label className="field-stack">
            <span className="field-label">{t('serverSettings.emojis.nameLabel')}</span>
            <input
              className="field-input"
              value={draft.name}
              maxLength={emojiNameMaxLength}
              placeholder={t('serverSettings.emojis.namePlaceholder')}
              onChange={(event) => setDraft((current) => ({ ...current, name: event.target.value }))}
            />
          </label>
          <div className="field-stack">
            <span className="field-label">{t('serverSettings.emojis.fileLabel')}</span>
            <div className="emoji-upload-row">
              <input
                ref={fileInput}
                type="file"
                className="settings-hidden-file-input"
                accept="image/png,image/gif,image/webp"
                data-testid="emoji-file-input"
                onChange={(event) => {
                  const file = event.currentTarget.files?.[0] ?? null;
                  setDraft((current) => ({ ...current, file }));
                }}
              />
              <button type="button" className="ghost-button-inline" onClick={() => fileInput.current?.click()}>
                {t(draft.file ? 'serverSettings.emojis.changeFile' : 'serverSettings.emojis.selectFile')}
              </button>
              <span className="emoji-upload-filename">{draft.file ? <Label text={draft.file.name} kind="file" /> : t('serverSettings.emojis.noFile')}</span>
            </div>
          </div>
          <div className="emoji-create-actions">
            <button type="button" className="primary-button-inline" disabled={creating || !draft.file || !draft.name.trim()} onClick={() => void create()}>
              {creating ? t('serverSettings.emojis.createBusy') : t('serverSettings.emojis.create')}
            </button>
            <button type="button" className="ghost-button-inline" disabled={creating} onClick={resetDraft}>
              {t('serverSettings.emojis.clear')}
            </button>
          </div>
        </div>
      </section>
      <section className="modal-card">
        <header className="settings-section-head">
          <div>
            <h3>{t('serverSettings.emojis.catalogTitle')}</h3>
            <p>{t('serverSettings.emojis.catalogBody')}</p>
          </div>
          <span className="settings-chip">{formatNumber(emojis.length, undefined, locale)}</span>
        </header>
        {loading ? (
          <p className="settings-empty">{t('serverSettings.emojis.loading')}</p>
        ) : emojis.length === 0 ? (
          <p className="settings-empty">{t('serverSettings.emojis.empty')}</p>
        ) : null}
        {own.length > 0 ? (
          <ul className="emoji-list">
            {own.map((emoji) => (
              <li key={emoji.id} className="emoji-card">
                <div className="emoji-card-preview">
                  <img className="emoji-card-image" src={emoji.imageUrl} alt={labelText(emoji.name)} />
                  <div className="emoji-card-copy">
                    <strong><Label text={emoji.name} /></strong>
                    <span>{kindText(emoji)}</span>
                  </div>
                </div>
                <label className="field-stack emoji-card-field">
                  <span className="field-label">{t('serverSettings.emojis.editName')}</span>
                  <input
                    className="field-input"
                    value={names[emoji.id] ?? labelSource(emoji.name)}
                    maxLength={emojiNameMaxLength}
                    onChange={(event) => {
                      const value = event.target.value;
                      setNames((current) => ({ ...current, [emoji.id]: value }));
                    }}
                  />
                </label>
                <div className="emoji-card-actions">
                  <button type="button" className="primary-button-inline" disabled={saving.isBusy(emoji.id)} onClick={() => rename(emoji)}>
                    {saving.isBusy(emoji.id) ? t('serverSettings.emojis.saveBusy') : t('serverSettings.emojis.save')}
                  </button>
                  <button type="button" className="soft-button is-danger" disabled={deleting.isBusy(emoji.id)} onClick={() => remove(emoji)}>
                    {deleting.isBusy(emoji.id) ? t('serverSettings.emojis.deleteBusy') : t('serverSettings.emojis.delete')}
                  </button>
                </div>
              </li>
            ))}
          </ul>
        ) : null}
        {external.length > 0 ? (
          <div className="emoji-external-section">
            <header className="settings-section-head">
              <div>
                <h3>{t('serverSettings.emojis.externalTitle')}</h3>
                <p>{t('serverSettings.emojis.externalBody')}</p>
              </div>
              <span className="settings-chip">{t('serverSettings.emojis.externalChip')}</span>
            </header>
            <ul className="emoji-list">
              {external.map((emoji) => (
                <li key={emoji.id} className="emoji-card is-readonly">
                  <div className="emoji-card-preview">
                    <img className="emoji-card-image" src={emoji.imageUrl} alt={labelText(emoji.name)} />
                    <div className="emoji-card-copy">
                      <strong><Label text={emoji.name} /></strong>
                      <span>
                        <Label text={emoji.sourceServerName} />
                        {emoji.isAnimated ? ` • ${t('serverSettings.emojis.animated')}` : ''}
                      </span>
                    </div>
                  </div>
                </li>
              ))}
            </ul>
          </div>
        ) : null}
      </section>
    </div>
  );
}
