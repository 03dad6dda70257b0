import { ChatPanel } from '../chat/panel/ChatPanel';
import { ScreenShareView } from '../voice/ScreenShareView';
import { VoiceStage } from '../voice/VoiceStage';
import { useI18n } from '../core/i18n';
import { PanelErrorBoundary } from '../core/ui/PanelErrorBoundary';
import { Label } from '../core/ui/Label';
import type { Channel, UserLabel } from '../core/records';
import { useServerStore, useVoiceStore } from '../core/stores';
import { centerViewOf } from './derived';

interface ServerCenterPanelProps {
  /** The waiting card's line; a channel shows only its own topic. */
  focusText: UserLabel;
  memberCount: number;
  activeTextChannelId: string | null;
  onLeaveVoiceChannel: () => void;
  onOpenScreenShareModal: () => void;
}

const noChannels: Channel[] = [];

/** The centre of the server workspace: a shared screen, the voice stage, the chat, or a waiting card. */
export function ServerCenterPanel({ focusText, memberCount, activeTextChannelId, onLeaveVoiceChannel, onOpenScreenShareModal }: ServerCenterPanelProps) {
  const { t } = useI18n();
  const channels = useServerStore((state) => (state.activeServerId ? (state.channels[state.activeServerId] ?? noChannels) : noChannels));
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const voiceChannelId = useVoiceStore((state) => state.activeChannelId);
  const screenShares = useVoiceStore((state) => state.screenShares);
  const activeScreenShareUserId = useVoiceStore((state) => state.activeScreenShareUserId);
  const setActiveScreenShare = useVoiceStore((state) => state.setActiveScreenShare);

  const view = centerViewOf({ channels, activeChannelId, activeTextChannelId, voiceChannelId, screenShares, activeScreenShareUserId });

  switch (view.kind) {
    case 'screenShare':
      return (
        <PanelErrorBoundary name="screen-share" className="center-panel abyss-panel" resetKey={view.share.userId}>
          <ScreenShareView
            channel={view.channel}
            share={view.share}
            onCloseView={() => setActiveScreenShare(null)}
            onLeaveChannel={onLeaveVoiceChannel}
            onOpenShareSettings={onOpenScreenShareModal}
          />
        </PanelErrorBoundary>
      );
    case 'voiceStage':
      return (
        <PanelErrorBoundary name="voice-stage" className="center-panel abyss-panel" resetKey={view.channel.id}>
          <VoiceStage channel={view.channel} onLeaveChannel={onLeaveVoiceChannel} />
        </PanelErrorBoundary>
      );
    case 'chat':
      return (
        <PanelErrorBoundary name="chat" className="center-panel abyss-panel" resetKey={view.channel.id}>
          <ChatPanel channel={view.channel} memberCount={memberCount} />
        </PanelErrorBoundary>
      );
    case 'waiting':
      return (
        <section className="center-panel abyss-panel">
          <header className="center-panel-header">
            <span className="section-kicker">{t('app.page.channelContent.readyKicker')}</span>
            <h2 className="center-panel-title">{t('app.page.channelContent.waitingTitle')}</h2>
            <p className="center-panel-subtitle">{t('app.page.channelContent.waitingBody')}</p>
          </header>
          <div className="message-empty">
            <div className="message-empty-card">
              <span className="section-kicker">{t('app.page.channelContent.focusKicker')}</span>
              <strong>{t('app.page.channelContent.noActiveChannel')}</strong>
              <p><Label text={focusText} /></p>
            </div>
          </div>
        </section>
      );
  }
}
