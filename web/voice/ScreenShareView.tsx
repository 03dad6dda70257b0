// One live screen share of the user's voice channel in the centre: its video,
// a focus toggle that enlarges it, and the share's controls.
import { Maximize2, Minimize2, MonitorCog, MonitorPlay, PhoneOff, ScreenShareOff } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useI18n } from '../core/i18n';
import type { Channel } from '../core/records';
import { useSettingsStore } from '../core/settings/settingsStore';
import { useVoiceStore, type ScreenShareInfo } from '../core/stores';
import { asMediaTrack } from './media/livekit';
import { stopScreenShare } from './screenShare';
import './voice.css';
import { isolateText, labelText } from '../core/format';
import { Label } from '../core/ui/Label';

export interface ScreenShareViewProps {
  channel: Channel;
  share: ScreenShareInfo;
  onCloseView: () => void;
  onLeaveChannel: () => void;
  onOpenShareSettings: () => void;
}

const noIds: string[] = [];

/** Plays the share's video in the host while it is shown; detached again on every change, so no decoder is left behind. */
function useAttachedVideo(host: HTMLDivElement | null, share: ScreenShareInfo): void {
  const track = asMediaTrack(share.videoTrack);
  useEffect(() => {
    if (!host || !track) return;
    const element = track.attach() as HTMLVideoElement;
    element.autoplay = true;
    element.playsInline = true;
    element.muted = share.isLocal;
    element.className = 'screen-share-video';
    host.replaceChildren(element);
    return () => {
      track.detach(element);
      element.remove();
    };
  }, [host, track, share.userId, share.isLocal]);
}

export function ScreenShareView({ channel, share, onCloseView, onLeaveChannel, onOpenShareSettings }: ScreenShareViewProps) {
  const { t } = useI18n();
  const [focused, setFocused] = useState(false);
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  const participantCount = useVoiceStore((state) => state.participants.length);
  const localMutedIds = useSettingsStore((state) => state.localMutedUsersByServer[channel.serverId] ?? noIds);
  useAttachedVideo(host, share);

  const locallyMuted = !share.isLocal && localMutedIds.includes(share.userId);
  const focus = focused ? ' is-focused' : '';
  const toggleFocus = () => setFocused((value) => !value);
  const audioNote = share.isLocal
    ? t('voice.screenShareView.localControlsHint')
    : share.audioTrack
      ? t(locallyMuted ? 'voice.screenShareView.remoteAudioMuted' : 'voice.screenShareView.remoteAudioPlaying')
      : null;

  return (
    <section className={`center-panel abyss-panel screen-share-panel${focus}`} aria-label={labelText(share.label)} data-share-user-id={share.userId}>
      <header className="center-panel-header screen-share-header">
        <div className="voice-panel-heading">
          <span className="section-kicker">{t('voice.screenShareView.liveKicker')}</span>
          <h2 className="center-panel-title">
            {share.isLocal ? t('voice.screenShareView.localTitle') : t('voice.screenShareView.remoteTitle', { name: isolateText(share.displayName) })}
          </h2>
          <p className="center-panel-subtitle">
            <Label text={share.surfaceLabel} /> · <Label text={channel.name} />
          </p>
        </div>
        <div className="center-panel-actions screen-share-header-actions">
          <button type="button" className="ghost-button-inline is-chat-action" onClick={toggleFocus} aria-pressed={focused}>
            {focused ? <Minimize2 size={14} aria-hidden="true" /> : <Maximize2 size={14} aria-hidden="true" />}
            <span>{focused ? t('voice.screenShareView.fullscreenOff') : t('voice.screenShareView.fullscreenOn')}</span>
          </button>
          <span className="panel-chip is-header-chip">{t('voice.screenShareView.peopleChip', { count: participantCount })}</span>
          <span className="panel-chip is-header-chip is-live">{t('voice.screenShareView.liveChip')}</span>
          {share.isLocal ? null : (
            <button type="button" className="ghost-button-inline is-chat-action" onClick={onCloseView}>
              {t('voice.screenShareView.returnChat')}
            </button>
          )}
        </div>
      </header>
      <div className="screen-share-layout is-focused">
        <div className="screen-share-stage dock-shell is-focused">
          {share.videoTrack ? (
            <div
              ref={setHost}
              className={`screen-share-video-host${focus}`}
              onDoubleClick={toggleFocus}
            />
          ) : (
            <div className="message-empty-card screen-share-empty">
              <span className="section-kicker">{t('voice.screenShareView.waitingKicker')}</span>
              <strong>{t('voice.screenShareView.waitingTitle')}</strong>
              <p>{t('voice.screenShareView.waitingBody')}</p>
            </div>
          )}
        </div>
        <div className="screen-share-controls dock-shell">
          {share.isLocal ? (
            <>
              <button type="button" className="screen-share-control-button" onClick={onOpenShareSettings}>
                <MonitorCog size={16} aria-hidden="true" />
                <span>{t('voice.screenShareView.settings')}</span>
              </button>
              <button type="button" className="screen-share-control-button is-danger" onClick={() => void stopScreenShare()}>
                <ScreenShareOff size={16} aria-hidden="true" />
                <span>{t('voice.screenShareView.stop')}</span>
              </button>
            </>
          ) : (
            <button type="button" className="screen-share-control-button" onClick={onCloseView}>
              <MonitorPlay size={16} aria-hidden="true" />
              <span>{t('voice.screenShareView.leaveStream')}</span>
            </button>
          )}
          <button type="button" className="screen-share-control-button is-danger" onClick={() => onLeaveChannel()}>
            <PhoneOff size={16} aria-hidden="true" />
            <span>{t('voice.screenShareView.leaveChannel')}</span>
          </button>
        </div>
        {audioNote ? <p className="screen-share-audio-host">{audioNote}</p> : null}
      </div>
    </section>
  );
}
