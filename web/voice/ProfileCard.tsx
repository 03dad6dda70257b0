// The signed-in user's own card in the bottom rail: who, the two connection
// badges, presence or the voice location, the voice buttons and the tools.
// Its names and tooltips follow the interface language.
import { AudioLines, LogOut, Mic, MicOff, MonitorUp, PhoneOff, ScreenShareOff, Server, Settings2, UserRound, Volume2, VolumeX } from 'lucide-react';
import { avatarInitial, labelText } from '../core/format';
import { useId, useRef, useState } from 'react';
import type { Presence } from '../core/records';
import { useI18n } from '../core/i18n';
import { useAuthStore } from '../core/session';
import {
  applyPresencePreference,
  effectivePresence,
  presenceAppearance,
  useConversationStore,
  usePresenceStore,
  useProfileModalStore,
  useRealtimeStore,
  useServerStore,
  useVoiceStore,
  useWorkspaceStore,
} from '../core/stores';
import { toggleMute } from './microphone';
import { ConnectionBadge } from './profile/ConnectionBadge';
import { activeVoiceLocation, hubPingBadge, presenceMenuOptions, voiceLocationText, voiceQualityBadge } from './profile/profileCardMeta';
import { stopScreenShare } from './screenShare';
import { leaveActiveVoiceSession, toggleDeafen } from './session';
import { openUserSettings } from '../core/stores/settingsDialogStore';
import { useFloatingDismiss } from '../core/ui/useFloatingDismiss';
import './profile/profileCard.css';
import { Label } from '../core/ui/Label';

export interface ProfileCardProps {
  onOpenScreenShareModal: () => void;
}

const warn = (error: unknown) => console.warn('[voice] profile card action failed', error);

export function ProfileCard({ onOpenScreenShareModal }: ProfileCardProps) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const logout = useAuthStore((state) => state.logout);
  const preference = usePresenceStore((state) => state.preference);
  const hubStatus = useRealtimeStore((state) => state.status);
  const latencyMs = useRealtimeStore((state) => state.latencyMs);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const summaries = useConversationStore((state) => state.summaries);
  const activeWorkspace = useWorkspaceStore((state) => state.activeWorkspace);
  const openProfile = useProfileModalStore((state) => state.openProfile);
  const scope = useVoiceStore((state) => state.activeScope);
  const activeChannelId = useVoiceStore((state) => state.activeChannelId);
  const activeConversationId = useVoiceStore((state) => state.activeConversationId);
  const connecting = useVoiceStore((state) => state.connecting);
  const quality = useVoiceStore((state) => state.connectionQuality);
  const isMuted = useVoiceStore((state) => state.isMuted);
  const isDeafened = useVoiceStore((state) => state.isDeafened);
  const canShareScreen = useVoiceStore((state) => state.canShareScreen);
  const ownShareLive = useVoiceStore((state) => state.screenShares.some((share) => share.isLocal));

  const [menuOpen, setMenuOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const presenceRowRef = useRef<HTMLDivElement>(null);
  const connectionsId = useId();

  useFloatingDismiss(menuOpen, { surface: 'presence-menu', ref: presenceRowRef, onDismiss: () => setMenuOpen(false) });

  if (!user) return null;

  const name = user.displayName || user.username;
  const appearance = presenceAppearance(effectivePresence(hubStatus, user.status, preference));
  const location = activeVoiceLocation(servers, channels, summaries, scope, activeChannelId, activeConversationId);
  const presenceText = location ? voiceLocationText(location) : saving ? t('voice.card.saving') : appearance.label;
  const channelSession = scope === 'channel' && !!activeChannelId;
  const shareTooltip = t(ownShareLive ? 'voice.card.shareSettings' : canShareScreen ? 'voice.card.shareStart' : 'voice.card.shareDenied');
  const micLabel = t(isMuted ? 'voice.card.unmuteMicrophone' : 'voice.card.muteMicrophone');
  const soundLabel = t(isDeafened ? 'voice.card.undeafen' : 'voice.card.deafen');

  const choosePresence = async (value: Presence) => {
    setMenuOpen(false);
    setSaving(true);
    try {
      await applyPresencePreference(value);
    } catch (error) {
      // applyPresencePreference reports a refusal itself
      warn(error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="profile-card dock-shell" aria-label={labelText(name)}>
      <div className="profile-head">
        <button
          type="button"
          className="profile-avatar-button"
          aria-label={t('voice.card.openProfile')}
          title={t('voice.card.openProfile')}
          onClick={() => openProfile({ userId: user.id, serverId: activeWorkspace === 'server' ? activeServerId : null })}
        >
          <span className="profile-avatar">
            {user.avatarUrl ? <img src={user.avatarUrl} alt={labelText(name)} /> : <span className="profile-avatar-initial">{avatarInitial(name)}</span>}
            <span className="profile-status-indicator" style={{ background: appearance.color }} title={appearance.label} />
          </span>
        </button>
        {/* Named by who it is: the live ping would change the name every few seconds, so it only describes the button. */}
        <button
          type="button"
          className="profile-head-main"
          aria-label={`${labelText(name)} @${labelText(user.username, 'handle')}`}
          aria-describedby={connectionsId}
          onClick={() => openUserSettings('profile')}
        >
          <Label className="profile-name" text={name} />
          <span className="profile-handle">
            @<Label text={user.username} kind="handle" />
          </span>
          <span className="profile-connection-stack" id={connectionsId}>
            <ConnectionBadge icon={<Server size={12} />} meta={hubPingBadge(hubStatus, latencyMs)} />
            <ConnectionBadge icon={<AudioLines size={12} />} meta={voiceQualityBadge(scope, activeChannelId, activeConversationId, connecting, quality)} />
          </span>
        </button>
      </div>
      <div className="profile-presence" ref={presenceRowRef}>
        <button
          type="button"
          className={`profile-presence-button${location ? ' is-voice-active' : ''}`}
          style={{ color: appearance.color }}
          title={presenceText}
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((open) => !open)}
        >
          <span className="profile-presence-dot" style={{ background: appearance.color }} aria-hidden="true" />
          <span className="profile-presence-text">{presenceText}</span>
        </button>
        {location ? (
          <div className="profile-voice-actions">
            <button
              type="button"
              className={`icon-button profile-tool-button profile-voice-control-button${isMuted ? ' is-active' : ''}`}
              aria-label={micLabel}
              title={micLabel}
              onClick={() => toggleMute().catch(warn)}
            >
              {isMuted ? <MicOff size={15} /> : <Mic size={15} />}
            </button>
            <button
              type="button"
              className={`icon-button profile-tool-button profile-voice-control-button${isDeafened ? ' is-active' : ''}`}
              aria-label={soundLabel}
              title={soundLabel}
              onClick={() => toggleDeafen().catch(warn)}
            >
              {isDeafened ? <VolumeX size={15} /> : <Volume2 size={15} />}
            </button>
            <button
              type="button"
              className="icon-button profile-tool-button profile-voice-leave-button"
              aria-label={t('voice.card.leaveVoice')}
              title={t('voice.card.leaveVoice')}
              onClick={() => leaveActiveVoiceSession().catch(warn)}
            >
              <PhoneOff size={15} />
            </button>
          </div>
        ) : null}
        {menuOpen ? (
          <div className="profile-presence-menu dock-shell" role="menu" aria-label={t('presence.menu')}>
            {presenceMenuOptions.map((option) => (
              <button
                key={option.value}
                type="button"
                role="menuitemradio"
                aria-checked={option.value === preference}
                className={`profile-presence-option${option.value === preference ? ' is-active' : ''}`}
                onClick={() => void choosePresence(option.value)}
              >
                <span className="profile-presence-dot" style={{ background: presenceAppearance(option.value).color }} aria-hidden="true" />
                <span>{t(option.labelKey)}</span>
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <div className="profile-actions">
        <button type="button" className="icon-button profile-tool-button" aria-label={t('voice.card.profile')} title={t('voice.card.profile')} onClick={() => openUserSettings('profile')}>
          <UserRound size={15} />
        </button>
        {channelSession ? (
          <button
            type="button"
            className={`icon-button profile-tool-button profile-share-button${ownShareLive ? ' is-live' : ''}`}
            aria-label={t('voice.card.screenShare')}
            title={shareTooltip}
            disabled={!ownShareLive && !canShareScreen}
            onClick={onOpenScreenShareModal}
          >
            <MonitorUp size={15} />
          </button>
        ) : null}
        {channelSession && ownShareLive ? (
          <button
            type="button"
            className="icon-button profile-tool-button profile-share-stop-button"
            aria-label={t('voice.card.shareStop')}
            title={t('voice.card.shareStop')}
            onClick={() => stopScreenShare().catch(warn)}
          >
            <ScreenShareOff size={15} />
          </button>
        ) : null}
        <button type="button" className="icon-button profile-tool-button" aria-label={t('voice.card.settings')} title={t('voice.card.settings')} onClick={() => openUserSettings('audio')}>
          <Settings2 size={15} />
        </button>
        <button type="button" className="icon-button profile-tool-button" aria-label={t('voice.card.signOut')} title={t('voice.card.signOut')} onClick={() => void logout()}>
          <LogOut size={15} />
        </button>
      </div>
    </section>
  );
}
