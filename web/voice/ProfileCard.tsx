// Stands in for the profile card until the voice screens are built: who is
// signed in, the screen-share dialog and the log-out.
import { LogOut, MonitorUp } from 'lucide-react';
import { useI18n } from '../core/i18n';
import { useAuthStore } from '../core/session';

export interface ProfileCardProps {
  onOpenScreenShareModal: () => void;
}

export function ProfileCard({ onOpenScreenShareModal }: ProfileCardProps) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const logout = useAuthStore((state) => state.logout);

  return (
    <section className="stand-in stand-in-profile" aria-label={user?.displayName ?? ''}>
      <div className="stand-in-profile-copy">
        <strong className="stand-in-profile-name">{user?.displayName || user?.username}</strong>
        <span className="stand-in-muted">@{user?.username}</span>
      </div>
      <button type="button" className="stand-in-icon-button" title={t('standIn.profile.screenShare')} aria-label={t('standIn.profile.screenShare')} onClick={onOpenScreenShareModal}>
        <MonitorUp size={16} aria-hidden="true" />
      </button>
      <button type="button" className="stand-in-icon-button is-text" onClick={() => void logout()}>
        <LogOut size={16} aria-hidden="true" />
        <span>{t('standIn.profile.logout')}</span>
      </button>
    </section>
  );
}
