// One channel of the tree: its button with the unread, mention, voice and
// connected marks, and under a voice channel the people in it.
import { Hash, Volume2 } from 'lucide-react';
import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from 'react';
import { useI18n } from '../../core/i18n';
import type { Channel } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { useNotificationStore, useReadStateStore } from '../../core/stores';
import type { DropPlaceHandlers } from '../layout/useChannelLayoutDrag';
import { channelRowMarks } from './rowMarks';
import { VoiceUserList } from './voice/VoiceUserList';
import { useVoiceUsersContext } from './voice/VoiceUsersContext';

interface ChannelRowProps {
  channel: Channel;
  activeChannelId: string | null;
  voiceChannelId: string | null;
  voiceUserCount: number;
  draggable: boolean;
  dropActive: boolean;
  drop: DropPlaceHandlers;
  onPress: (event: ReactPointerEvent) => void;
  onClick: (event: ReactMouseEvent) => void;
  onContextMenu: (event: ReactMouseEvent) => void;
}

export function ChannelRow(props: ChannelRowProps) {
  const { channel, draggable, dropActive, drop, onPress, onClick, onContextMenu } = props;
  const { t } = useI18n();
  // Each row follows its own counts: a message counted in one channel redraws
  // that row alone, not the whole tree.
  const unreadCount = useReadStateStore((state) => state.counts[channel.id] ?? 0);
  const mentionCount = useNotificationStore((state) => state.channelTagCounts[channel.id] ?? 0);
  const marks = channelRowMarks({
    channel,
    activeChannelId: props.activeChannelId,
    voiceChannelId: props.voiceChannelId,
    unreadCount,
    mentionCount,
    voiceUserCount: props.voiceUserCount,
  });
  const isVoice = channel.type === 'voice';
  const voiceUsers = useVoiceUsersContext();
  // A person dragged onto this row is moved here; the layout drag keeps its own handlers.
  const voiceDrop = voiceUsers?.dropRow(channel);
  const voiceDropActive = voiceUsers !== null && voiceUsers.targetChannelId === channel.id;
  const rowDrop: DropPlaceHandlers = voiceDrop
    ? {
        onPointerEnter: (event) => {
          drop.onPointerEnter(event);
          voiceDrop.onPointerEnter();
        },
        onPointerMove: (event) => {
          drop.onPointerMove(event);
          voiceDrop.onPointerMove();
        },
        onPointerLeave: () => {
          drop.onPointerLeave();
          voiceDrop.onPointerLeave();
        },
      }
    : drop;
  const shellClass = `channel-row-shell${draggable ? ' is-draggable' : ''}${dropActive ? ' is-drop-active' : ''}${voiceDropActive ? ' is-voice-drop-active' : ''}`;
  const itemClass =
    'channel-item is-compact' +
    (draggable ? ' is-draggable' : '') +
    (voiceDropActive ? ' is-voice-drop-active' : '') +
    (marks.active ? ' is-active' : '') +
    (marks.connected ? ' is-connected' : '') +
    (marks.unread ? ' is-unread' : '');
  return (
    <div className={shellClass} onPointerDown={onPress} onContextMenu={onContextMenu} {...rowDrop}>
      <button type="button" className={itemClass} aria-current={marks.active ? 'true' : undefined} onClick={onClick}>
        <span className={`channel-item-icon${isVoice ? ' is-voice' : ''}`} aria-hidden="true">
          {isVoice ? '◉' : '#'}
        </span>
        {isVoice ? (
          <Volume2 className="channel-item-lucide-icon" size={14} aria-hidden="true" />
        ) : (
          <Hash className="channel-item-lucide-icon" size={13} aria-hidden="true" />
        )}
        <Label className="channel-item-name" text={channel.name} />
        {marks.badges.map((badge) =>
          badge.kind === 'connected' ? (
            <span key="connected" className="channel-item-badge is-live">
              {t('channelSidebar.voice.connected')}
            </span>
          ) : (
            <span key={badge.kind} className={`channel-item-badge is-${badge.kind === 'mentions' ? 'mention' : 'count'}`}>
              {badge.kind === 'mentions' ? badge.text : badge.count}
            </span>
          ),
        )}
      </button>
      {isVoice ? <VoiceUserList channel={channel} /> : null}
    </div>
  );
}
