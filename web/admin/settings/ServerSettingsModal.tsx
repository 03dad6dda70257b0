// The server settings: a navigation of the tabs the user may use and the one
// open tab. It opens on the first allowed tab and goes back to it whenever that
// choice changes (permissions changed, another server's record came in). Only
// the open tab is mounted, so leaving a tab drops its unsaved state.
import { useId, useState } from 'react';
import { useI18n, type DictionaryKey } from '../../core/i18n';
import type { Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { PanelErrorBoundary } from '../../core/ui/PanelErrorBoundary';
import { isServerOwner, serverSettingsAccess, type ServerSettingsTab } from '../permissions';
import { ServerEmojisTab } from './emojis/ServerEmojisTab';
import { GeneralTab } from './general/GeneralTab';
import { ServerInvitesTab } from './invites/ServerInvitesTab';
import { ServerBansTab } from './moderation/ServerBansTab';
import { ServerModerationTab } from './moderation/ServerModerationTab';
import { ServerPermissionsTab } from '../overrides/ServerPermissionsTab';
import { ServerRolesTab } from '../roles/ServerRolesTab';
import '../admin.css';
import '../../assets/settingsDialog.css';
import './settings.css';

interface ServerSettingsModalProps {
  server: Server;
  onClose: () => void;
  /** Every server record the service returns after a change. */
  onSaved: (server: Server) => void;
  /** Reloads this server's bundle. */
  onRefreshData: () => Promise<void>;
}

const navKeys: Record<ServerSettingsTab, DictionaryKey> = {
  general: 'serverSettings.nav.general',
  permissions: 'serverSettings.nav.permissions',
  roles: 'serverSettings.nav.roles',
  emojis: 'serverSettings.nav.emojis',
  moderation: 'serverSettings.nav.moderation',
  bans: 'serverSettings.nav.bans',
  invites: 'serverSettings.nav.invites',
};

type HeaderKeys = [kicker: DictionaryKey, title: DictionaryKey, body: DictionaryKey];

const headerKeys: Record<ServerSettingsTab, HeaderKeys> = {
  general: ['serverSettings.general.headerKicker', 'serverSettings.general.title', 'serverSettings.general.body'],
  permissions: ['serverSettings.header.permissionsKicker', 'serverSettings.header.permissionsTitle', 'serverSettings.header.permissionsBody'],
  roles: ['serverSettings.header.rolesKicker', 'serverSettings.header.rolesTitle', 'serverSettings.header.rolesBody'],
  emojis: ['serverSettings.header.emojisKicker', 'serverSettings.header.emojisTitle', 'serverSettings.header.emojisBody'],
  moderation: ['serverSettings.header.moderationKicker', 'serverSettings.header.moderationTitle', 'serverSettings.header.moderationBody'],
  bans: ['serverSettings.header.bansKicker', 'serverSettings.header.bansTitle', 'serverSettings.header.bansBody'],
  invites: ['serverSettings.header.invitesKicker', 'serverSettings.header.invitesTitle', 'serverSettings.header.invitesBody'],
};

export function ServerSettingsModal({ server, onClose, onSaved, onRefreshData }: ServerSettingsModalProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const access = serverSettingsAccess(server, userId);
  // A choice made for another server or another first tab no longer counts.
  const choiceKey = `${server.id}:${access.firstTab}`;
  const [choice, setChoice] = useState<{ key: string; tab: ServerSettingsTab }>({ key: choiceKey, tab: access.firstTab });
  const tab = choice.key === choiceKey ? choice.tab : access.firstTab;
  const setTab = (next: ServerSettingsTab) => setChoice({ key: choiceKey, tab: next });
  const titleId = useId();

  // A tab that is no longer allowed is never shown; without any, general is shown read-only.
  const shown: ServerSettingsTab = access.tabs.includes(tab) ? tab : access.firstTab;
  const [kicker, title, body] = headerKeys[shown];

  const content = (() => {
    switch (shown) {
      case 'general':
        return (
          <GeneralTab
            server={server}
            canManage={access.manageSettings}
            isOwner={isServerOwner(server, userId)}
            onSaved={onSaved}
            onRefreshData={onRefreshData}
            onClose={onClose}
          />
        );
      case 'roles':
        return (
          <div className="server-settings-role-view">
            <ServerRolesTab server={server} onRefreshData={onRefreshData} />
          </div>
        );
      case 'permissions':
        return <ServerPermissionsTab server={server} onRefreshData={onRefreshData} />;
      case 'emojis':
        return <ServerEmojisTab server={server} onRefreshData={onRefreshData} />;
      case 'moderation':
        return <ServerModerationTab server={server} onRefreshData={onRefreshData} />;
      case 'bans':
        return <ServerBansTab server={server} onRefreshData={onRefreshData} />;
      case 'invites':
        return <ServerInvitesTab server={server} canCreateInvites={access.createInvites} canManageInvites={access.manageInvites} />;
    }
  })();

  return (
    <ModalFrame surface="server-settings" className="is-wide settings-dialog server-settings-shell" labelledBy={titleId} onClose={onClose}>
      <button
        type="button"
        className="settings-dialog-close"
        aria-label={t('serverSettings.modal.closeAria')}
        title={t('serverSettings.modal.closeAria')}
        onClick={onClose}
      >
        <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.4" strokeLinecap="round" aria-hidden="true">
          <path d="M6 6l12 12M18 6L6 18" />
        </svg>
      </button>
      <aside className="modal-sidebar">
        <span className="section-kicker">{t('serverSettings.modal.kicker')}</span>
        <strong id={titleId} className="server-settings-name">
          <Label text={server.name} />
        </strong>
        <p>{t('serverSettings.modal.body')}</p>
        {access.tabs.length > 0 ? (
          <nav className="settings-nav" aria-label={t('serverSettings.modal.kicker')}>
            {access.tabs.map((entry) => (
              <button
                key={entry}
                type="button"
                className={`settings-nav-button${entry === shown ? ' is-active' : ''}`}
                aria-current={entry === shown ? 'page' : undefined}
                onClick={() => setTab(entry)}
              >
                {t(navKeys[entry])}
              </button>
            ))}
          </nav>
        ) : null}
      </aside>
      <div className="modal-content">
        <header className="modal-header">
          <span className="section-kicker">{t(kicker)}</span>
          <h2>{t(title)}</h2>
          <p>{t(body)}</p>
        </header>
        <div key={`${server.id}:${shown}`} className={`server-settings-tab${shown === 'roles' || shown === 'general' ? ' fills-dialog' : ''}`}>
          <PanelErrorBoundary name="server-settings-tab" resetKey={`${server.id}:${shown}`}>
            {content}
          </PanelErrorBoundary>
        </div>
      </div>
    </ModalFrame>
  );
}
