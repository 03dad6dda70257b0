// The application's preferences: start at sign-in and updates.
// Start at sign-in and the updater exist only in the desktop runtime; in a
// plain browser neither is asked of the bridge.
import { useEffect, useState } from 'react';
import { checkForAppUpdate, installAppUpdate, isAutostartEnabled, isDesktopRuntime, setAutostartEnabled, type UpdateInfo } from '../../core/bridge';
import { appVersion } from '../../core/config';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import { getUpdateErrorMessage } from '../../core/shell/updateGate';
import { toast } from '../../core/stores';
import { ToggleSwitch } from '../../core/ui/ToggleSwitch';
import { updateSummaryText } from './updateSummary';

export function AppSettingsTab() {
  const { t } = useI18n();
  const desktop = isDesktopRuntime();
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [autostart, setAutostart] = useState(false);
  const [autostartLoaded, setAutostartLoaded] = useState(!desktop);
  const [autostartSaving, setAutostartSaving] = useState(false);

  useEffect(() => {
    if (!desktop) return undefined;
    let open = true;
    isAutostartEnabled()
      .then((enabled) => {
        if (open) setAutostart(enabled);
      })
      .catch(() => {
        if (open) toast.error(t('settings.toast.autostartFailed'));
      })
      .finally(() => {
        if (open) setAutostartLoaded(true);
      });
    return () => {
      open = false;
    };
    // Asked once per opening of the tab.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [desktop]);

  const toggleAutostart = async () => {
    if (!desktop || autostartSaving) return;
    const next = !autostart;
    setAutostartSaving(true);
    try {
      await setAutostartEnabled(next);
      setAutostart(next);
      toast.success(t(next ? 'settings.toast.autostartEnabled' : 'settings.toast.autostartDisabled'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.autostartFailed'));
    } finally {
      setAutostartSaving(false);
    }
  };

  const check = async () => {
    if (!desktop) {
      toast.info(t('settings.toast.updaterUnavailable'));
      return;
    }
    setChecking(true);
    try {
      const found = await checkForAppUpdate();
      setUpdate(found);
      if (found) toast.info(t('settings.toast.updateReady', { version: found.version }));
      else toast.success(t('settings.toast.updateAlreadyCurrent'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'settings.toast.updateCheckFailed'));
    } finally {
      setChecking(false);
    }
  };

  const install = async () => {
    if (!update) return;
    setInstalling(true);
    toast.info(t('settings.toast.updateInstallStarting', { version: update.version }));
    try {
      // A successful install ends the application, so the tab stays installing.
      await installAppUpdate();
    } catch (error) {
      toast.error(getUpdateErrorMessage(error, 'settings.toast.updateInstallFailed'));
      setInstalling(false);
    }
  };

  return (
    <div className="settings-tab">
      <header className="modal-header">
        <span className="section-kicker">{t('settings.app.kicker')}</span>
        <h2>{t('settings.app.title')}</h2>
        <p>{t('settings.app.subtitle')}</p>
      </header>
      <div className="settings-scroll">
        <section className="settings-section">
          <div className="role-toggle-row">
            <div className="role-toggle-copy">
              <strong>{t('settings.app.autostartTitle')}</strong>
              <span>{t(desktop ? 'settings.app.autostartSubtitle' : 'settings.app.autostartUnavailable')}</span>
            </div>
            <ToggleSwitch
              on={autostart}
              label={t('settings.app.autostartTitle')}
              disabled={!desktop || !autostartLoaded || autostartSaving}
              onToggle={() => void toggleAutostart()}
            />
          </div>
        </section>

        <section className="settings-section">
          <div className="settings-section-header">
            <div>
              <strong>{t('settings.profile.updatesTitle')}</strong>
              <p>
                {t('settings.profile.currentVersion', { version: appVersion })}{' '}
                {t(desktop ? 'settings.profile.updatesConfigured' : 'settings.profile.updatesNotConfigured')}
              </p>
            </div>
          </div>
          {update ? (
            <div className="role-toggle-row settings-update-row">
              <div className="role-toggle-copy">
                <strong>{t('settings.profile.availableUpdate', { version: update.version })}</strong>
                <span>{updateSummaryText(update)}</span>
              </div>
            </div>
          ) : null}
          <div className="settings-inline-actions">
            <button type="button" className="ghost-button-inline" disabled={checking || installing} onClick={() => void check()}>
              {checking ? t('settings.profile.checkingUpdates') : t('settings.profile.checkUpdates')}
            </button>
            {update ? (
              <button type="button" className="primary-button-inline" disabled={installing || checking} onClick={() => void install()}>
                {installing ? t('settings.profile.installingUpdate') : t('settings.profile.installUpdate', { version: update.version })}
              </button>
            ) : null}
          </div>
        </section>
      </div>
    </div>
  );
}
