// The people in a voice channel, under its row: who speaks, who has the
// microphone or sound off, who is muted on the server or only for the viewer,
// and who shares a screen. A click opens the member card, a right click the
// voice-user menu, and a drag onto another voice channel moves the person there.
import { HeadphoneOff, Headphones, MicOff } from 'lucide-react';
import type { KeyboardEvent as ReactKeyboardEvent, MouseEvent as ReactMouseEvent } from 'react';
import { useI18n } from '../../../core/i18n';
import type { Channel, ServerMember, VoiceParticipant } from '../../../core/records';
import { useAuthStore } from '../../../core/session';
import { useSettingsStore } from '../../../core/settings/settingsStore';
import { useVoiceStore } from '../../../core/stores';
import { useMemberPopoutStore } from '../../../core/stores/memberPopoutStore';
import type { VoiceUsers } from './useVoiceUsers';
import { canDragVoiceMember, voiceChannelUsers, voiceEntryView } from './voiceUserEntry';
import { useVoiceUsersContext } from './VoiceUsersContext';
import './voiceUsers.css';
import { Label } from '../../../core/ui/Label';

interface VoiceUserListProps {
  channel: Channel;
}

const noUserIds: string[] = [];

export function VoiceUserList({ channel }: VoiceUserListProps) {
  const voiceUsers = useVoiceUsersContext();
  const users = useVoiceStore((state) => voiceChannelUsers(channel.id, state));
  if (!voiceUsers || users.length === 0) return null;
  return (
    <div className="voice-mini-users">
      {users.map((participant) => (
        <VoiceUserEntry key={participant.userId} channel={channel} participant={participant} voiceUsers={voiceUsers} />
      ))}
    </div>
  );
}

interface VoiceUserEntryProps {
  channel: Channel;
  participant: VoiceParticipant;
  voiceUsers: VoiceUsers;
}

const iconProps = { size: 14, strokeWidth: 2.3, 'aria-hidden': true } as const;

function VoiceUserEntry({ channel, participant, voiceUsers }: VoiceUserEntryProps) {
  const { t } = useI18n();
  const { server, viewer, members } = voiceUsers;
  const viewerAvatarUrl = useAuthStore((state) => state.user?.avatarUrl ?? null);
  const connected = useVoiceStore((state) => state.activeChannelId === channel.id);
  const isDeafened = useVoiceStore((state) => state.isDeafened);
  const screenShares = useVoiceStore((state) => state.screenShares);
  const activeScreenShareUserId = useVoiceStore((state) => state.activeScreenShareUserId);
  const localMutedUserIds = useSettingsStore((state) => state.localMutedUsersByServer[server.id] ?? noUserIds);
  const member: ServerMember | undefined = members.find((entry) => entry.userId === participant.userId);
  const view = voiceEntryView({
    participant,
    member,
    viewerId: viewer.viewerId,
    viewerAvatarUrl,
    connected,
    localMutedUserIds,
    isDeafened,
    screenShares,
    activeScreenShareUserId,
  });
  const draggable = canDragVoiceMember(viewer, member);
  const dragging = voiceUsers.dragging?.userId === participant.userId;
  const pending = voiceUsers.pendingUserId === participant.userId;

  const openPopout = (event: ReactMouseEvent<HTMLElement> | ReactKeyboardEvent<HTMLElement>) => {
    if (voiceUsers.swallowClick(event)) return;
    if (!member) return;
    event.stopPropagation();
    voiceUsers.closeMenu();
    const rect = event.currentTarget.getBoundingClientRect();
    useMemberPopoutStore.getState().openPopout({
      serverId: server.id,
      userId: participant.userId,
      anchorRect: { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height },
      source: 'member-list',
    });
  };

  const className =
    'voice-mini-user is-openable' + (draggable ? ' is-draggable' : '') + (dragging ? ' is-dragging' : '') + (pending ? ' is-pending' : '');
  // The LIVE button stands beside the row's own button, never inside it: a
  // control inside another is no control to a screen reader.
  return (
    <div className="voice-mini-user-entry">
      <div
        role="button"
        tabIndex={0}
        className={className}
        title={draggable ? t('channelSidebar.voice.dragToMove') : undefined}
        aria-busy={pending || undefined}
        data-user-id={participant.userId}
        onPointerDown={(event) => voiceUsers.pressEntry(event, { userId: participant.userId, sourceChannelId: channel.id }, draggable)}
        onClick={openPopout}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          openPopout(event);
        }}
        onContextMenu={(event) => {
          // Someone the member list does not know: the row's own menu opens instead.
          if (member) voiceUsers.openMenu(event, member, channel.id);
        }}
      >
        <span className="voice-mini-user-avatar" aria-hidden="true">
          {view.avatarUrl ? <img src={view.avatarUrl} alt="" draggable={false} /> : view.initial}
        </span>
        <span className="voice-mini-user-copy">
          <Label className={`voice-mini-user-name${view.speaking ? ' is-speaking' : ''}`} text={participant.displayName} />
          <span className="voice-mini-user-actions">
            {view.isBot ? <span className="voice-mini-user-badge">{t('common.botBadge')}</span> : null}
            {view.micMark ? (
              <span
                className={`voice-mini-user-icon ${view.micMark === 'server-muted' ? 'is-danger' : 'is-muted'}`}
                title={t(view.micMark === 'server-muted' ? 'channelSidebar.voice.serverMuted' : 'channelSidebar.voice.micOff')}
              >
                <MicOff {...iconProps} />
              </span>
            ) : null}
            {view.selfDeafened ? (
              <span className="voice-mini-user-icon is-danger" title={t('channelSidebar.voice.selfDeafened')}>
                <HeadphoneOff {...iconProps} />
              </span>
            ) : null}
            {view.locallyMuted ? (
              <span className="voice-mini-user-icon is-danger" title={t('channelSidebar.voice.localMutedTitle')}>
                <Headphones {...iconProps} />
              </span>
            ) : null}
          </span>
        </span>
      </div>
      {view.stream ? (
        <button
          type="button"
          className={`voice-stream-badge${view.stream === 'shown' ? ' is-active' : ''}`}
          title={t(view.stream === 'shown' ? 'channelSidebar.voice.streamClose' : 'channelSidebar.voice.streamOpen')}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            useVoiceStore.getState().setActiveScreenShare(view.stream === 'shown' ? null : participant.userId);
          }}
        >
          {t('channelSidebar.voice.liveBadge')}
        </button>
      ) : null}
    </div>
  );
}
