// The signed-in user's settings. Only the active tab is mounted, so a tab
// left and opened again starts afresh.
import { X } from 'lucide-react';
import { useState } from 'react';
import { useI18n, type DictionaryKey } from '../../core/i18n';
import { useServerStore } from '../../core/stores';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { PanelErrorBoundary } from '../../core/ui/PanelErrorBoundary';
import { AppSettingsTab } from './AppSettingsTab';
import { AudioSettingsSlot } from './AudioSettingsSlot';
import { ProfileSettingsTab } from './ProfileSettingsTab';
import { ServerNotificationSettingsTab } from './ServerNotificationSettingsTab';
import { availableTab, defaultSettingsTab, navigationTabs, type SettingsTab } from './settingsTabs';
import '../../assets/settingsDialog.css';
import './settings.css';

interface SettingsModalProps {
  onClose: () => void;
  initialTab?: SettingsTab;
}

const navLabels: Record<SettingsTab, DictionaryKey> = {
  profile: 'settings.nav.profile',
  server: 'settings.nav.server',
  audio: 'settings.nav.audio',
  app: 'settings.nav.app',
};

export function SettingsModal({ onClose, initialTab = defaultSettingsTab }: SettingsModalProps) {
  const { t } = useI18n();
  const activeServerId = useServerStore((state) => state.activeServerId);
  const hasActiveServer = activeServerId !== null;
  const [chosenTab, setChosenTab] = useState<SettingsTab>(() => availableTab(initialTab, hasActiveServer));
  // The server going away while its tab is shown leaves the profile tab.
  const activeTab = availableTab(chosenTab, hasActiveServer);
  if (activeTab !== chosenTab) setChosenTab(activeTab);

  return (
    <ModalFrame surface="user-settings" backdropClassName="settings-modal-backdrop" className="is-wide settings-dialog settings-modal-shell" label={t('settings.title')} onClose={onClose}>
      <button type="button" className="settings-dialog-close" aria-label={t('settings.close')} title={t('settings.close')} onClick={onClose}>
        <X size={18} strokeWidth={2.4} aria-hidden="true" />
      </button>
      <nav className="modal-sidebar">
        <span className="section-kicker">{t('settings.kicker')}</span>
        <h2 className="settings-modal-title">{t('settings.title')}</h2>
        <p className="settings-modal-subtitle">{t('settings.subtitle')}</p>
        <div className="settings-nav">
          {navigationTabs(hasActiveServer).map((tab) => (
            <button
              key={tab}
              type="button"
              className={`settings-nav-button${tab === activeTab ? ' is-active' : ''}`}
              aria-current={tab === activeTab ? 'page' : undefined}
              onClick={() => setChosenTab(tab)}
            >
              {t(navLabels[tab])}
            </button>
          ))}
        </div>
      </nav>
      <div className="modal-content">
        <PanelErrorBoundary name="settings-tab" resetKey={activeTab}>
          {activeTab === 'profile' ? <ProfileSettingsTab /> : null}
          {activeTab === 'server' && activeServerId ? <ServerNotificationSettingsTab serverId={activeServerId} /> : null}
          {activeTab === 'audio' ? <AudioSettingsSlot /> : null}
          {activeTab === 'app' ? <AppSettingsTab /> : null}
        </PanelErrorBoundary>
      </div>
    </ModalFrame>
  );
}
