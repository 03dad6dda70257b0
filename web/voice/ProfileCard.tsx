// Stands in for the profile card until the voice screens are built: who is
// signed in, the screen-share dialog and the log-out.
import { LogOut, MonitorUp, Settings } from 'lucide-react';
import { useI18n } from '../core/i18n';
import { useAuthStore } from '../core/session';
import { openUserSettings } from '../members/settings/userSettingsStore';

export interface ProfileCardProps {
  onOpenScreenShareModal: () => void;
}

export function ProfileCard({ onOpenScreenShareModal }: ProfileCardProps) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const logout = useAuthStore((state) => state.logout);

  return (
    <section className="stand-in stand-in-profile" aria-label={user?.displayName ?? ''}>
      <button type="button" className="stand-in-profile-copy" onClick={() => openUserSettings('profile')}>
        <strong className="stand-in-profile-name">{user?.displayName || user?.username}</strong>
        <span className="stand-in-muted">@{user?.username}</span>
      </button>
      <button type="button" className="stand-in-icon-button" title={t('standIn.profile.screenShare')} aria-label={t('standIn.profile.screenShare')} onClick={onOpenScreenShareModal}>
        <MonitorUp size={16} aria-hidden="true" />
      </button>
      <button type="button" className="stand-in-icon-button" title={t('standIn.profile.settings')} aria-label={t('standIn.profile.settings')} onClick={() => openUserSettings()}>
        <Settings size={16} aria-hidden="true" />
      </button>
      <button type="button" className="stand-in-icon-button is-text" onClick={() => void logout()}>
        <LogOut size={16} aria-hidden="true" />
        <span>{t('standIn.profile.logout')}</span>
      </button>
    </section>
  );
}
