// Stands in for the profile dialog until the social screens are built: while a
// profile is asked for, it names the person and can be closed.
import { useI18n } from '../core/i18n';
import { useProfileModalStore } from '../core/stores';

export function UserProfileModal() {
  const { t } = useI18n();
  const profile = useProfileModalStore((state) => state.profile);
  const closeProfile = useProfileModalStore((state) => state.closeProfile);
  if (!profile) return null;
  return (
    <div className="modal-backdrop" role="presentation" onClick={closeProfile}>
      <div className="modal-shell" role="dialog" aria-modal="true" aria-label={profile.userId} onClick={(event) => event.stopPropagation()}>
        <header className="modal-header">
          <h2>{profile.userId}</h2>
        </header>
        <div className="modal-actions">
          <button type="button" className="ghost-button-inline" onClick={closeProfile}>
            {t('common.close')}
          </button>
        </div>
      </div>
    </div>
  );
}
