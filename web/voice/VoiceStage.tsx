// The stage of one voice channel: who is on the line and whether they speak,
// the way in while the user is elsewhere and the way out while they are here.
import { useI18n } from '../core/i18n';
import { hasMemberPermission } from '../core/permissions';
import type { Channel, ServerMember, VoiceParticipant } from '../core/records';
import { useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { useServerStore, useVoiceStore } from '../core/stores';
import { joinVoiceChannel } from '../core/services';
import { avatarColorFor } from './avatarColor';
import { stageCardOf } from './stageCard';
import './voice.css';
import { labelText } from '../core/format';
import { Label } from '../core/ui/Label';

export interface VoiceStageProps {
  channel: Channel;
  onLeaveChannel: () => void;
}

const noMembers: ServerMember[] = [];
const noIds: string[] = [];

function ParticipantCard({ participant, members, localMutedIds }: { participant: VoiceParticipant; members: readonly ServerMember[]; localMutedIds: readonly string[] }) {
  const { t } = useI18n();
  const me = useAuthStore((state) => state.user);
  const card = stageCardOf({ participant, me, members, localMutedIds });
  return (
    <article className={`voice-card${card.speaking ? ' is-speaking' : ''}`} data-user-id={participant.userId}>
      <div className="voice-avatar" style={{ background: avatarColorFor(participant.userId) }}>
        {card.avatarUrl ? <img src={card.avatarUrl} alt={labelText(participant.displayName)} /> : card.initial}
      </div>
      <strong className="voice-name">
        <Label text={participant.displayName} />
      </strong>
      <span className={`voice-state ${card.speaking ? 'is-live' : 'is-idle'}`}>{t(card.stateKey)}</span>
      <p className="voice-note">{t(card.noteKey)}</p>
    </article>
  );
}

export function VoiceStage({ channel, onLeaveChannel }: VoiceStageProps) {
  const { t } = useI18n();
  const participants = useVoiceStore((state) => state.participants);
  const connecting = useVoiceStore((state) => state.connecting);
  const joined = useVoiceStore((state) => state.activeChannelId === channel.id);
  const members = useServerStore((state) => state.members[channel.serverId] ?? noMembers);
  const localMutedIds = useSettingsStore((state) => state.localMutedUsersByServer[channel.serverId] ?? noIds);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === channel.serverId) ?? null);
  const userId = useAuthStore((state) => state.user?.id);
  // The way in is offered only where the service lets the user connect.
  const mayConnect = hasMemberPermission(server, channel, 'Connect', userId);

  const chip = connecting ? t('voice.view.chipConnecting') : joined ? t('voice.view.chipConnected') : t('voice.view.chipReady');
  const showCards = joined && participants.length > 0;

  return (
    <section className="center-panel abyss-panel voice-panel" aria-label={labelText(channel.name)} data-channel-id={channel.id}>
      <header className="center-panel-header voice-panel-header">
        <div className="voice-panel-heading">
          <span className="section-kicker">{t('voice.view.kicker')}</span>
          <h2 className="center-panel-title">
            <Label text={channel.name} />
          </h2>
          {/* A channel shows its own topic, or none. */}
          {channel.topic !== null ? (
            <p className="center-panel-subtitle">
              <Label text={channel.topic} />
            </p>
          ) : null}
        </div>
        <div className="center-panel-actions voice-panel-actions">
          <span className="panel-chip is-header-chip">{joined ? t('voice.view.liveChip') : t('voice.view.idleChip')}</span>
          {joined ? (
            <button type="button" className="voice-leave-button" title={t('voice.view.leave')} aria-label={t('voice.view.leave')} onClick={() => onLeaveChannel()}>
              <span className="voice-leave-icon" aria-hidden="true" />
            </button>
          ) : null}
        </div>
      </header>
      <div className="voice-body">
        <div className="voice-layout">
          <div className="voice-stage">
            <div className="voice-stage-header">
              <div>
                <strong className="voice-stage-title">{t('voice.view.participantsTitle')}</strong>
                <p className="voice-stage-line">
                  {joined ? t('voice.view.participantsConnected', { count: participants.length }) : t('voice.view.participantsPending')}
                </p>
              </div>
              <span className="panel-chip is-header-chip">{chip}</span>
            </div>
            <div className="voice-stage-grid">
              {showCards ? (
                participants.map((participant) => (
                  <ParticipantCard key={participant.userId} participant={participant} members={members} localMutedIds={localMutedIds} />
                ))
              ) : (
                <div className="message-empty-card">
                  <span className="section-kicker">{t('voice.view.emptyKicker')}</span>
                  <strong>{joined ? t('voice.view.emptyAlone') : t('voice.view.emptyReady')}</strong>
                  {joined || mayConnect ? (
                    <p>{joined ? t('voice.view.emptyJoined') : t('voice.view.emptyIdle')}</p>
                  ) : (
                    <p role="status">{t('voice.view.connectDenied')}</p>
                  )}
                </div>
              )}
            </div>
          </div>
          <aside className="voice-controls">
            {joined ? (
              <div className="voice-controls-stack">
                <div className="message-empty-card">
                  <span className="section-kicker">{t('voice.view.controlsKicker')}</span>
                  <strong>{t('voice.view.controlsTitle')}</strong>
                  <p>{t('voice.view.controlsBody')}</p>
                </div>
              </div>
            ) : mayConnect ? (
              <button type="button" className="primary-button" disabled={connecting} onClick={() => void joinVoiceChannel(channel.id)}>
                {connecting ? t('voice.view.joining') : t('voice.view.join')}
              </button>
            ) : null}
          </aside>
        </div>
      </div>
    </section>
  );
}
