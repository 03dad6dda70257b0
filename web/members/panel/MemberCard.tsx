// One person of the members panel: avatar with presence, name in their role
// colour, and a status line. Memoised: a change of one member re-renders only
// that member's card.
import { memo, type KeyboardEvent, type MouseEvent } from 'react';
import { avatarInitial, labelText, safeColour } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { getMemberDisplayName, getMemberRoleColor } from '../../core/permissions';
import type { Presence, Role, ServerMember } from '../../core/records';
import { effectivePresence, normalizePresence, presenceAppearance, usePresenceStore, useRealtimeStore } from '../../core/stores';
import { isTimedOut } from '../menu/timeoutChoice';

interface MemberCardProps {
  serverId: string;
  member: ServerMember;
  isLocallyMuted: boolean;
  isSelf: boolean;
  roles: readonly Role[];
  onOpenPopout: (member: ServerMember, card: HTMLElement) => void;
  onContextMenu: (member: ServerMember, event: MouseEvent<HTMLElement>) => void;
}

// Only the own card follows the hub and the presence choice.
function useOwnPresence(isSelf: boolean, status: string): Presence {
  const hub = useRealtimeStore((state) => (isSelf ? state.status : 'connected'));
  const preference = usePresenceStore((state) => (isSelf ? state.preference : 'online'));
  return isSelf ? effectivePresence(hub, status, preference) : normalizePresence(status);
}

export const MemberCard = memo(function MemberCard({ member, isLocallyMuted, isSelf, roles, onOpenPopout, onContextMenu }: MemberCardProps) {
  const { t } = useI18n();
  const name = labelText(getMemberDisplayName(member));
  const presence = presenceAppearance(useOwnPresence(isSelf, member.status));
  const color = safeColour(getMemberRoleColor(member, roles));
  const timedOut = isTimedOut(member.timedOutUntil);
  const status = member.isMuted ? t('members.status.serverMuted') : isLocallyMuted ? t('members.status.localMuted') : presence.label;
  const open = (element: HTMLElement) => onOpenPopout(member, element);
  const onKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    open(event.currentTarget);
  };
  return (
    <div
      className={`member-card${timedOut ? ' is-timed-out' : ''}`}
      role="button"
      tabIndex={0}
      data-user-id={member.userId}
      onClick={(event) => open(event.currentTarget)}
      onKeyDown={onKey}
      onContextMenu={(event) => onContextMenu(member, event)}
    >
      <span className="member-avatar">
        {member.avatarUrl ? (
          <span className="member-avatar-image">
            <img src={member.avatarUrl} alt="" />
          </span>
        ) : (
          <span aria-hidden="true">{avatarInitial(name)}</span>
        )}
        <span className="member-status-dot" style={{ background: presence.color }} title={presence.label} aria-hidden="true" />
      </span>
      <span className="member-card-copy">
        <span className="member-name-row">
          <bdi className="member-name" style={color ? { color } : undefined}>
            {name}
          </bdi>
          {/* Spaces between the parts: the card is named by what it shows, read as words. */}
          {member.isBot ? <> <span className="member-bot-badge">{t('common.botBadge')}</span></> : null}
          {timedOut ? (
            <>
              {' '}
              <span className="member-timeout-mark" role="img" title={t('members.status.timedOut')} aria-label={t('members.status.timedOut')}>
                ⏱
              </span>
            </>
          ) : null}
        </span>{' '}
        <span className="member-status">{status}</span>
      </span>
    </div>
  );
});
