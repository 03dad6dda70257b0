// The user's own mention preference in the active server: optimistic, and the
// service's answer wins over what was asked.
import { useState } from 'react';
import { serverApi } from '../../core/api';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import { useAuthStore } from '../../core/session';
import { toast, useServerStore } from '../../core/stores';
import { ToggleSwitch } from '../../core/ui/ToggleSwitch';
import { Label } from '../../core/ui/Label';

interface ServerNotificationSettingsTabProps {
  serverId: string;
}

export function ServerNotificationSettingsTab({ serverId }: ServerNotificationSettingsTabProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId) ?? null);
  const member = useServerStore((state) => state.members[serverId]?.find((entry) => entry.userId === userId) ?? null);
  const updateMemberMentionsEnabled = useServerStore((state) => state.updateMemberMentionsEnabled);
  const [saving, setSaving] = useState(false);

  if (!server || !userId || !member) return null;

  const toggle = async () => {
    const before = member.mentionsEnabled;
    const next = !before;
    updateMemberMentionsEnabled(serverId, userId, next);
    setSaving(true);
    try {
      const answer = await serverApi.updateOwnMentionPreference(serverId, next);
      updateMemberMentionsEnabled(serverId, answer.userId, answer.mentionsEnabled);
    } catch (error) {
      updateMemberMentionsEnabled(serverId, userId, before);
      toast.error(getApiErrorMessage(error, 'settings.toast.serverMentionsFailed'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-tab">
      <header className="modal-header">
        <span className="section-kicker">{t('settings.server.kicker')}</span>
        <h2>
          <Label text={server.name} />
        </h2>
        <p>{t('settings.server.mentionsSubtitle')}</p>
      </header>
      <div className="settings-scroll">
        <section className="settings-section">
          <div className="role-toggle-row">
            <div className="role-toggle-copy">
              <strong>{t('settings.server.mentionsTitle')}</strong>
              <span>{t('settings.server.mentionsSubtitle')}</span>
            </div>
            <ToggleSwitch on={member.mentionsEnabled} label={t('settings.server.mentionsTitle')} disabled={saving} onToggle={() => void toggle()} />
          </div>
        </section>
      </div>
    </div>
  );
}
