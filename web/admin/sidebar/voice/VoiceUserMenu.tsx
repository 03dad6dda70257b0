// The menu of a person in a voice channel: their card, a direct message, an
// invite to another server, blocking, and how loud they play for the viewer.
// Moderators move people by dragging them. Submenus open to the left when the
// right edge is near.
import { useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { formatNumber, isolateText, labelText } from '../../../core/format';
import { useI18n } from '../../../core/i18n';
import { getMemberDisplayName } from '../../../core/permissions';
import type { Server, ServerMember } from '../../../core/records';
import { useSettingsStore } from '../../../core/settings/settingsStore';
import { toast, useFriendsStore, useServerStore } from '../../../core/stores';
import { useMemberPopoutStore } from '../../../core/stores/memberPopoutStore';
import { MemberVolumeControl, MenuSubmenu } from '../../../members';
import { useFloatingDismiss } from '../../../core/ui/useFloatingDismiss';
import { useVoiceUsersContext } from './VoiceUsersContext';
import { menuEdgeMarginPx, submenuSide, voiceMenuComposition } from './voiceUserEntry';
import { clampBetween } from '../../../social';
import '../../../members/memberContext.css';
import './voiceUsers.css';
import { Label } from '../../../core/ui/Label';

interface VoiceUserMenuProps {
  onOpenDirectMessage: (member: ServerMember) => void;
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
}

const noUserIds: string[] = [];
const noVolumes: Record<string, number> = {};

export function VoiceUserMenu(props: VoiceUserMenuProps) {
  const voiceUsers = useVoiceUsersContext();
  if (!voiceUsers?.menu) return null;
  // A fresh menu for each person: the busy marks belong to the menu they were set in.
  return <OpenVoiceUserMenu key={`${voiceUsers.menu.member.userId}:${voiceUsers.menu.x}:${voiceUsers.menu.y}`} {...props} />;
}

function OpenVoiceUserMenu({ onOpenDirectMessage, onInviteToServer, onUpdateBlockedUser }: VoiceUserMenuProps) {
  const { t } = useI18n();
  const voiceUsers = useVoiceUsersContext()!;
  const menu = voiceUsers.menu!;
  const { server, viewer, closeMenu } = voiceUsers;
  const menuRef = useRef<HTMLDivElement>(null);
  const [inviteBusyServerId, setInviteBusyServerId] = useState<string | null>(null);
  const [blockBusyUserId, setBlockBusyUserId] = useState<string | null>(null);
  const servers = useServerStore((state) => state.servers);
  const membersByServer = useServerStore((state) => state.members);
  const blockedUsers = useFriendsStore((state) => state.blockedUsers);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer[server.id] ?? noUserIds);
  const volumes = useSettingsStore((state) => state.memberVolumesByServer[server.id] ?? noVolumes);
  useFloatingDismiss(true, { surface: 'voice-user-menu', ref: menuRef, onDismiss: closeMenu, closeOnBlur: true, closeOnScroll: true });

  // The member as the store holds it now, so a mute change shows at once.
  const member = voiceUsers.members.find((entry) => entry.userId === menu.member.userId) ?? menu.member;
  const name = getMemberDisplayName(member);
  const items = voiceMenuComposition(viewer, member, servers, membersByServer);
  const side = submenuSide(menu.x, window.innerWidth);
  const isBlocked = blockedUsers.some((entry) => entry.userId === member.userId);
  const isLocallyMuted = localMuted.includes(member.userId);
  // What decides the menu's height.
  const shape = [items.canMessage, items.inviteServers.length > 0, items.canBlock, items.volume].join();
  // The volume control makes the menu taller than the room the click kept for
  // it: once measured it moves up to fit, and low in the window its submenus open upwards.
  const [fit, setFit] = useState({ top: menu.y, up: false });
  useLayoutEffect(() => {
    const height = menuRef.current?.offsetHeight ?? 0;
    const top = height > 0 ? Math.min(menu.y, clampBetween(window.innerHeight - height - menuEdgeMarginPx, menuEdgeMarginPx, menu.y)) : menu.y;
    const up = top + height / 2 > window.innerHeight / 2;
    setFit((current) => (current.top === top && current.up === up ? current : { top, up }));
  }, [menu.y, shape]);

  const openProfile = () => {
    useMemberPopoutStore.getState().openPopout({ serverId: server.id, userId: member.userId, anchorRect: menu.anchorRect, source: 'member-list' });
    closeMenu();
  };
  const invite = async (target: Server) => {
    if (inviteBusyServerId) return;
    setInviteBusyServerId(target.id);
    try {
      await onInviteToServer(member, target);
      closeMenu();
    } catch {
      // The host has said why.
      setInviteBusyServerId(null);
    }
  };
  const toggleBlock = async () => {
    setBlockBusyUserId(member.userId);
    try {
      await onUpdateBlockedUser(member, !isBlocked);
      closeMenu();
    } catch {
      // The host has said why; the menu stays.
    } finally {
      setBlockBusyUserId((current) => (current === member.userId ? null : current));
    }
  };
  const toggleLocalMute = () => {
    useSettingsStore.getState().setMemberLocallyMuted(server.id, member.userId, !isLocallyMuted);
    toast.success(t(isLocallyMuted ? 'channelSidebar.voice.localUnmuted' : 'channelSidebar.voice.localMuted', { name: isolateText(name) }));
  };
  return createPortal(
    <div
      ref={menuRef}
      className={`member-context-menu voice-user-menu dock-shell${fit.up ? ' is-up' : ''}`}
      role="menu"
      aria-label={labelText(name)}
      style={{ left: menu.x, top: fit.top }}
      onMouseDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button type="button" role="menuitem" className="member-context-item" onClick={openProfile}>
        {t('channelSidebar.voice.openProfile')}
      </button>
      {items.canMessage ? (
        <button
          type="button"
          role="menuitem"
          className="member-context-item"
          onClick={() => {
            onOpenDirectMessage(member);
            closeMenu();
          }}
        >
          {t('social.actions.message')}
        </button>
      ) : null}
      {items.inviteServers.length > 0 ? (
        <MenuSubmenu side={side} label={t('channelSidebar.voice.inviteToServer')} name={name} help={t('channelSidebar.voice.inviteHint', { name: isolateText(name) })}>
          {items.inviteServers.map((target) => (
            <button
              key={target.id}
              type="button"
              role="menuitem"
              className="member-role-menu-item"
              disabled={inviteBusyServerId !== null}
              onClick={() => void invite(target)}
            >
              <span className="member-context-checkbox" aria-hidden="true">
                {inviteBusyServerId === target.id ? '…' : ''}
              </span>
              <span className="member-role-menu-copy">
                <strong><Label text={target.name} /></strong>
                <span>{t('common.membersCount', { count: formatNumber(target.memberCount) })}</span>
              </span>
            </button>
          ))}
        </MenuSubmenu>
      ) : null}
      {items.canBlock ? (
        <button
          type="button"
          role="menuitem"
          className={`member-context-item${isBlocked ? '' : ' is-danger'}`}
          disabled={blockBusyUserId === member.userId}
          onClick={() => void toggleBlock()}
        >
          {blockBusyUserId === member.userId
            ? t(isBlocked ? 'social.actions.unblocking' : 'social.actions.blocking')
            : t(isBlocked ? 'social.actions.unblock' : 'social.actions.block')}
        </button>
      ) : null}
      {items.volume ? (
        <>
          <div className="member-context-separator" role="separator" />
          <MemberVolumeControl
            isLocallyMuted={isLocallyMuted}
            volume={volumes[member.userId] ?? 100}
            onLocalMuteToggle={toggleLocalMute}
            onVolumeChange={(volume) => useSettingsStore.getState().setMemberVolume(server.id, member.userId, volume)}
          />
        </>
      ) : null}
    </div>,
    document.body,
  );
}
