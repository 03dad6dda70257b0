// The member menu of a message author, opened from their avatar or name: it
// follows the store's record of the author, measures itself to stay 12 px
// inside the window, and hides while one of its dialogs is open.
import { useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { getMemberDisplayName } from '../../core/permissions';
import type { Message, Role, ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useFriendsStore, useServerStore } from '../../core/stores';
import { useFloatingDismiss } from '../../core/ui/useFloatingDismiss';
import { MemberMenuView } from './MemberMenuView';
import { ModerationDialog } from './ModerationDialogs';
import { changeBlock, inviteByDirectMessage, openDirectConversation, reloadServerAndMembers } from './memberActions';
import { hasAnyItem, memberMenuItems } from './memberMenuRules';
import { placeMeasuredMenu } from './menuPlacement';
import { isTimedOut } from './timeoutChoice';
import { useMemberMenuController } from './useMemberMenuController';

interface MemberContextMenuProps {
  message: Message;
  channelServerId?: string | null;
  menu: { x: number; y: number };
  onClose: () => void;
}

const noMembers: ServerMember[] = [];
const noRoles: Role[] = [];
const noUserIds: string[] = [];
const noVolumes: Record<string, number> = {};
const fallbackSize = { width: 196, height: 220 };

export function MemberContextMenu({ message, channelServerId = null, menu, onClose }: MemberContextMenuProps) {
  const viewer = useAuthStore((state) => state.user);
  const servers = useServerStore((state) => state.servers);
  const membersByServer = useServerStore((state) => state.members);
  const roles = useServerStore((state) => (channelServerId ? (state.roles[channelServerId] ?? noRoles) : noRoles));
  const blocked = useFriendsStore((state) => state.blockedUsers.some((entry) => entry.userId === message.authorId));
  const localMuted = useSettingsStore((state) => (channelServerId ? (state.localMutedUsersByServer[channelServerId] ?? noUserIds) : noUserIds));
  const volumes = useSettingsStore((state) => (channelServerId ? (state.memberVolumesByServer[channelServerId] ?? noVolumes) : noVolumes));
  const menuRef = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState(fallbackSize);

  const server = servers.find((entry) => entry.id === channelServerId) ?? null;
  const members = (channelServerId ? membersByServer[channelServerId] : undefined) ?? noMembers;
  const viewerId = viewer?.id ?? null;
  const viewerRecord = members.find((member) => member.userId === viewerId) ?? null;
  const target = members.find((member) => member.userId === message.authorId) ?? null;
  const name = target ? getMemberDisplayName(target) : message.authorDisplayName;
  const items = memberMenuItems({ viewerId, targetId: message.authorId, server, viewerRecord, target, roles, servers, membersByServer, form: 'message' });
  const isLocallyMuted = localMuted.includes(message.authorId);

  const controller = useMemberMenuController({
    serverId: channelServerId,
    targetId: message.authorId,
    target,
    name,
    isBlocked: blocked,
    isLocallyMuted,
    onClose,
    reload: () => (channelServerId ? reloadServerAndMembers(channelServerId) : Promise.resolve()),
    openMessage: () => openDirectConversation(message.authorId),
    changeBlock: (block) => changeBlock(message.authorId, block, name),
    invite: (to) => inviteByDirectMessage(to, message.authorId, name),
  });
  const any = hasAnyItem(items);
  const dialogOpen = controller.dialog !== null;
  useFloatingDismiss(any && !dialogOpen, { surface: 'member-menu', ref: menuRef, onDismiss: onClose, closeOnScroll: 'outside' });

  useLayoutEffect(() => {
    if (!any) onClose();
  }, [any, onClose]);

  const shape = JSON.stringify([items.assignableRoles.length, items.inviteServers.length, items.canMessage, items.canBlock, items.canVolume, items.canTimeout, items.canMute, items.canBan, items.canKick]);
  useLayoutEffect(() => {
    const element = menuRef.current;
    if (!element) return undefined;
    const measure = () => {
      const width = Math.round(element.offsetWidth) || fallbackSize.width;
      const height = Math.round(element.offsetHeight) || fallbackSize.height;
      setSize((current) => (current.width === width && current.height === height ? current : { width, height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [shape, dialogOpen]);

  if (!any) return null;
  if (controller.dialog) {
    return <ModerationDialog dialog={controller.dialog} onChange={controller.setDialog} onCancel={controller.cancelDialog} onConfirm={controller.confirmDialog} />;
  }
  const place = placeMeasuredMenu(menu, size, { width: window.innerWidth, height: window.innerHeight });
  return createPortal(
    <MemberMenuView
      menuRef={menuRef}
      style={{ left: place.left, top: place.top }}
      side={place.side}
      name={name}
      items={items}
      target={target}
      busy={controller.busy}
      isBlocked={blocked}
      isLocallyMuted={isLocallyMuted}
      volume={volumes[message.authorId] ?? 100}
      timedOut={isTimedOut(target?.timedOutUntil)}
      onToggleRole={controller.toggleRole}
      onInvite={controller.invite}
      onMessage={controller.message}
      onBlock={controller.block}
      onLocalMuteToggle={controller.toggleLocalMute}
      onVolumeChange={controller.setVolume}
      onTimeout={() => controller.timeoutItem(isTimedOut(target?.timedOutUntil))}
      onMute={controller.toggleMute}
      onBan={controller.openBan}
      onKick={controller.openKick}
    />,
    document.body,
  );
}
