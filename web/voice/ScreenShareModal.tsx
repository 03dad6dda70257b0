// The screen-share dialog: the state of the user's own stream, the quality
// preset of the next one, and starting, changing or ending it.
import { MonitorUp, ScreenShare, ScreenShareOff, SlidersHorizontal, Volume2 } from 'lucide-react';
import { isolateText } from '../core/format';
import { useI18n, type DictionaryKey } from '../core/i18n';
import type { Channel } from '../core/records';
import { useAuthStore } from '../core/session';
import { useServerStore, useVoiceStore, type ScreenSharePreferences } from '../core/stores';
import { ModalFrame } from '../core/ui/ModalFrame';
import { Label } from '../core/ui/Label';
import {
  isScreenShareSupported,
  restartScreenShare,
  screenShareContentHint,
  screenShareFrameRateOptions,
  screenShareResolutionOptions,
  startScreenShare,
  stopScreenShare,
} from './screenShare';
import './voice.css';

export interface ScreenShareModalProps {
  onClose: () => void;
}

const noChannels: Channel[] = [];

function audioLineKey(live: boolean, hasAudio: boolean, audioAsked: boolean): DictionaryKey {
  if (live) return hasAudio ? 'screenShare.modal.audioLiveActive' : audioAsked ? 'screenShare.modal.audioRequestedMissing' : 'screenShare.modal.audioOff';
  return audioAsked ? 'screenShare.modal.audioWillRequest' : 'screenShare.modal.audioVideoOnly';
}

export function ScreenShareModal({ onClose }: ScreenShareModalProps) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const channels = useServerStore((state) => (state.activeServerId ? (state.channels[state.activeServerId] ?? noChannels) : noChannels));
  const activeChannelId = useVoiceStore((state) => state.activeChannelId);
  const canShareScreen = useVoiceStore((state) => state.canShareScreen);
  const screenShares = useVoiceStore((state) => state.screenShares);
  const starting = useVoiceStore((state) => state.screenShareStarting);
  const preferences = useVoiceStore((state) => state.screenSharePreferences);
  const setPreferences = useVoiceStore((state) => state.setScreenSharePreferences);
  if (!user) return null;

  const connectedChannel = channels.find((channel) => channel.id === activeChannelId) ?? null;
  const ownShare = screenShares.find((share) => share.userId === user.id) ?? null;
  const live = !!ownShare;
  const canStart = !!activeChannelId && isScreenShareSupported() && canShareScreen && !starting;
  const profileText = `${preferences.resolution} • ${preferences.frameRate} FPS`;

  const changePreferences = (change: Partial<ScreenSharePreferences>) => {
    const next = { ...preferences, ...change };
    setPreferences({ ...next, contentHint: screenShareContentHint(next) });
    const voice = useVoiceStore.getState();
    if (voice.screenShares.some((share) => share.userId === user.id) && !voice.screenShareStarting) void restartScreenShare();
  };

  const start = async () => {
    await startScreenShare();
    const voice = useVoiceStore.getState();
    const shown = voice.screenShares.some((share) => share.userId === user.id || share.userId === voice.activeScreenShareUserId);
    if (shown) onClose();
  };

  return (
    <ModalFrame
      surface="screen-share-picker"
      className="screen-share-modal screen-share-modal-shell"
      kicker={t('screenShare.modal.kicker')}
      title={t('screenShare.modal.title')}
      body={t('screenShare.modal.body')}
      onClose={onClose}
    >
      <div className="screen-share-modal-stack">
        <section className="settings-section">
          <div className="settings-section-header">
            <div>
              <h3>{t('screenShare.modal.statusTitle')}</h3>
              <p>{connectedChannel ? t('screenShare.modal.connectedTo', { name: isolateText(connectedChannel.name) }) : t('screenShare.modal.noChannel')}</p>
              {connectedChannel && !canShareScreen ? <p>{t('screenShare.modal.noPermission')}</p> : null}
            </div>
            <span className={`panel-chip${live ? ' is-live' : ''}`}>{live ? t('screenShare.modal.statusLive') : t('screenShare.modal.statusReady')}</span>
          </div>
          <div className="screen-share-status-card dock-shell">
            <div className="screen-share-status-copy">
              <strong>{ownShare ? <Label text={ownShare.label} /> : t('screenShare.modal.streamOff')}</strong>
              <p>
                {ownShare
                  ? t('screenShare.modal.streamVisible', { value: ownShare.surfaceLabel })
                  : t(connectedChannel ? 'screenShare.modal.streamSwitchesView' : 'screenShare.modal.streamVoiceOnly')}
              </p>
              <p>{t('screenShare.modal.selectedProfile', { value: profileText })}</p>
              <p>{t(audioLineKey(live, !!ownShare?.audioTrack, preferences.includeAudio))}</p>
            </div>
            <span className="screen-share-status-icon" aria-hidden="true">
              {live ? <ScreenShare size={18} strokeWidth={2.1} /> : <MonitorUp size={18} strokeWidth={2.1} />}
            </span>
          </div>
        </section>
        <section className="settings-section">
          <div className="settings-section-header">
            <div>
              <h3>{t('screenShare.modal.videoTitle')}</h3>
              <p>{t('screenShare.modal.videoBody')}</p>
            </div>
            <SlidersHorizontal size={16} aria-hidden="true" />
          </div>
          <div className="screen-share-option-grid">
            {screenShareResolutionOptions.map((option) => (
              <button
                key={option.value}
                type="button"
                className={`screen-share-choice${preferences.resolution === option.value ? ' is-active' : ''}`}
                aria-pressed={preferences.resolution === option.value}
                onClick={() => changePreferences({ resolution: option.value })}
              >
                <strong>{option.label}</strong>
                <span>{t(option.noteKey)}</span>
              </button>
            ))}
          </div>
          <div className="screen-share-option-grid">
            {screenShareFrameRateOptions.map((option) => (
              <button
                key={option.value}
                type="button"
                className={`screen-share-choice${preferences.frameRate === option.value ? ' is-active' : ''}`}
                aria-pressed={preferences.frameRate === option.value}
                onClick={() => changePreferences({ frameRate: option.value })}
              >
                <strong>{option.label}</strong>
                <span>{t(option.noteKey)}</span>
              </button>
            ))}
          </div>
          <label className={`screen-share-toggle${preferences.includeAudio ? ' is-on' : ''}`}>
            <input type="checkbox" checked={preferences.includeAudio} onChange={(event) => changePreferences({ includeAudio: event.target.checked })} />
            <span className="screen-share-audio-copy">
              <strong>{t('screenShare.modal.systemAudioTitle')}</strong>
              <span>{t('screenShare.modal.systemAudioBody')}</span>
            </span>
            <Volume2 size={16} aria-hidden="true" />
          </label>
        </section>
      </div>
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose}>
          {t('common.close')}
        </button>
        {live ? (
          <>
            <button type="button" className="ghost-button-inline is-compact" disabled={starting} onClick={() => void restartScreenShare()}>
              {t('screenShare.modal.changeSource')}
            </button>
            <button type="button" className="primary-button-inline is-compact" disabled={starting} onClick={() => void stopScreenShare()}>
              <ScreenShareOff size={15} aria-hidden="true" />
              {t('screenShare.modal.end')}
            </button>
          </>
        ) : (
          <button type="button" className="primary-button-inline" disabled={!canStart} onClick={() => void start()}>
            <MonitorUp size={15} aria-hidden="true" />
            {starting ? t('screenShare.modal.starting') : t('screenShare.modal.start')}
          </button>
        )}
      </div>
    </ModalFrame>
  );
}
