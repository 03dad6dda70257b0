// The account-wide profile: avatar, display name, direct-message privacy and
// the blocked users. The direct-message switch shows the stored value, so it
// moves only once the service has answered.
import { useRef, useState, type ChangeEvent } from 'react';
import { friendsApi, userApi } from '../../core/api';
import { avatarInitial, labelText, labelSource } from '../../core/format';
import { uploadToPresignedPost } from '../../core/bridge';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import type { BlockedUser, User } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { toast, useFriendsStore } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { ToggleSwitch } from '../../core/ui/ToggleSwitch';
import { formatDateText } from './updateSummary';

const maxDisplayNameLength = 64;
const acceptedAvatarTypes = 'image/png,image/jpeg,image/webp';


function profileChanges(answer: User): Partial<User> {
  return { displayName: answer.displayName, avatarUrl: answer.avatarUrl };
}

export function ProfileSettingsTab() {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const updateUser = useAuthStore((state) => state.updateUser);
  const blockedUsers = useFriendsStore((state) => state.blockedUsers);
  const applyOverview = useFriendsStore((state) => state.applyOverview);
  const storedName = labelSource(user?.displayName);
  const [draft, setDraft] = useState(storedName);
  const [savingName, setSavingName] = useState(false);
  const [savingDirectMessages, setSavingDirectMessages] = useState(false);
  const [avatarBusy, setAvatarBusy] = useState(false);
  const [unblockingId, setUnblockingId] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // A save here or a change from elsewhere replaces the draft.
  const [draftBase, setDraftBase] = useState(storedName);
  if (draftBase !== storedName) {
    setDraftBase(storedName);
    setDraft(storedName);
  }

  if (!user) return null;
  const trimmedDraft = draft.trim();

  const saveName = async () => {
    if (!trimmedDraft) return;
    setSavingName(true);
    try {
      const answer = await userApi.updateMe({ displayName: trimmedDraft });
      updateUser(profileChanges(answer));
      // An unchanged stored name would not replace the draft by itself.
      setDraft(labelSource(answer.displayName));
      toast.success(t('settings.toast.profileUpdated'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.profileUpdateFailed'));
    } finally {
      setSavingName(false);
    }
  };

  const uploadAvatar = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setAvatarBusy(true);
    try {
      const session = await userApi.createAvatarUploadSession({ fileName: file.name, contentType: file.type, size: file.size });
      await uploadToPresignedPost(session, file);
      updateUser(profileChanges(await userApi.finalizeAvatarUpload({ objectKey: session.objectKey })));
      toast.success(t('settings.toast.avatarUpdated'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.avatarUpdateFailed'));
    } finally {
      setAvatarBusy(false);
      // Emptied so that choosing the same file again starts a new upload.
      input.value = '';
    }
  };

  const removeAvatar = async () => {
    setAvatarBusy(true);
    try {
      updateUser(profileChanges(await userApi.deleteAvatar()));
      toast.success(t('settings.toast.avatarRemoved'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.avatarRemoveFailed'));
    } finally {
      setAvatarBusy(false);
    }
  };

  const toggleDirectMessages = async () => {
    setSavingDirectMessages(true);
    try {
      const answer = await userApi.updateMe({ allowDirectMessagesFromNonFriends: !user.allowDirectMessagesFromNonFriends });
      updateUser({ allowDirectMessagesFromNonFriends: answer.allowDirectMessagesFromNonFriends });
      toast.success(
        t(answer.allowDirectMessagesFromNonFriends ? 'settings.toast.directMessagesEnabled' : 'settings.toast.directMessagesDisabled'),
      );
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.directMessagesFailed'));
    } finally {
      setSavingDirectMessages(false);
    }
  };

  const unblock = async (userId: string) => {
    setUnblockingId(userId);
    try {
      await friendsApi.unblockUser(userId);
      applyOverview(await friendsApi.getOverview());
      toast.success(t('settings.toast.unblockSuccess'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.unblockFailed'));
    } finally {
      setUnblockingId(null);
    }
  };

  return (
    <div className="settings-tab">
      <header className="modal-header">
        <span className="section-kicker">{t('settings.profile.kicker')}</span>
        <h2>{t('settings.profile.title')}</h2>
        <p>{t('settings.profile.subtitle')}</p>
      </header>
      <div className="settings-scroll">
        <section className="settings-section">
          <div className="settings-profile-card">
            <div className="settings-profile-banner" />
            <div className="settings-profile-identity">
              <div className="settings-profile-avatar">
                {user.avatarUrl ? <img src={user.avatarUrl} alt={labelText(user.displayName)} /> : <span>{avatarInitial(user.displayName)}</span>}
              </div>
              <div className="settings-profile-copy">
                <strong>
                  <Label text={user.displayName} />
                </strong>
                <span>
                  @<Label text={user.username} kind="handle" />
                </span>
              </div>
            </div>
          </div>
          <div className="settings-inline-actions">
            <button type="button" className="ghost-button-inline" disabled={avatarBusy} onClick={() => fileInput.current?.click()}>
              {avatarBusy ? t('common.loading') : t('settings.profile.uploadAvatar')}
            </button>
            <button type="button" className="ghost-button-inline" disabled={avatarBusy || !user.avatarUrl} onClick={() => void removeAvatar()}>
              {t('settings.profile.removeAvatar')}
            </button>
            <input
              ref={fileInput}
              type="file"
              hidden
              accept={acceptedAvatarTypes}
              data-testid="settings-avatar-input"
              onChange={(event) => void uploadAvatar(event)}
            />
          </div>
        </section>

        <section className="settings-section">
          <label className="field-stack">
            <span className="field-label">{t('login.field.displayName')}</span>
            <input className="field-input" value={draft} maxLength={maxDisplayNameLength} onChange={(event) => setDraft(event.target.value)} />
          </label>
          <div className="settings-inline-actions">
            <button type="button" className="primary-button-inline" disabled={savingName || !trimmedDraft} onClick={() => void saveName()}>
              {savingName ? t('settings.profile.saving') : t('settings.profile.save')}
            </button>
          </div>
        </section>

        <section className="settings-section">
          <div className="role-toggle-row">
            <div className="role-toggle-copy">
              <strong>{t('settings.profile.directMessagesTitle')}</strong>
              <span>{t('settings.profile.directMessagesSubtitle')}</span>
            </div>
            <ToggleSwitch
              on={user.allowDirectMessagesFromNonFriends}
              label={t('settings.profile.directMessagesTitle')}
              disabled={savingDirectMessages}
              onToggle={() => void toggleDirectMessages()}
            />
          </div>
        </section>

        <section className="settings-section">
          <div className="settings-section-header">
            <div>
              <strong>{t('settings.profile.blockedTitle')}</strong>
              <p>{t('settings.profile.blockedSubtitle')}</p>
            </div>
            <span className="panel-chip">{t('common.peopleCount', { count: blockedUsers.length })}</span>
          </div>
          {blockedUsers.length > 0 ? (
            <ul className="settings-block-list">
              {blockedUsers.map((blocked) => (
                <BlockedUserCard key={blocked.userId} blocked={blocked} unblocking={unblockingId === blocked.userId} onUnblock={() => void unblock(blocked.userId)} />
              ))}
            </ul>
          ) : (
            <div className="settings-empty-card">{t('settings.profile.blockedEmpty')}</div>
          )}
        </section>
      </div>
    </div>
  );
}

function BlockedUserCard({ blocked, unblocking, onUnblock }: { blocked: BlockedUser; unblocking: boolean; onUnblock: () => void }) {
  const { t } = useI18n();
  return (
    <li className="settings-block-card">
      <div className="settings-block-user">
        <div className="settings-block-avatar">
          {blocked.avatarUrl ? <img src={blocked.avatarUrl} alt={labelText(blocked.displayName)} /> : <span>{avatarInitial(blocked.displayName)}</span>}
        </div>
        <div className="settings-block-copy">
          <strong>
            <Label text={blocked.displayName} />
          </strong>
          <span>
            @<Label text={blocked.username} kind="handle" />
          </span>
          <span>{t('settings.profile.blockedAt', { value: formatDateText(blocked.blockedAt) })}</span>
        </div>
      </div>
      <button type="button" className="ghost-button-inline" disabled={unblocking} onClick={onUnblock}>
        {unblocking ? t('settings.profile.unblocking') : t('settings.profile.unblock')}
      </button>
    </li>
  );
}
