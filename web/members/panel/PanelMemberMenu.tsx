// The member menu of a members-panel card: placed once at opening as if 520 px
// tall, closed also when the window loses focus, following the listed record
// of its member, and handing message, invite and block to the workspace.
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useFloatingDismiss } from '../../core/ui/useFloatingDismiss';
import { getMemberDisplayName } from '../../core/permissions';
import type { Role, Server, ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useFriendsStore, useServerStore } from '../../core/stores';
import { MemberMenuView } from '../menu/MemberMenuView';
import { ModerationDialog } from '../menu/ModerationDialogs';
import { memberMenuItems } from '../menu/memberMenuRules';
import type { placePanelMenu } from '../menu/menuPlacement';
import { isTimedOut } from '../menu/timeoutChoice';
import { useMemberMenuController } from '../menu/useMemberMenuController';

export interface PanelMenuState {
  member: ServerMember;
  place: ReturnType<typeof placePanelMenu>;
}

interface PanelMemberMenuProps {
  server: Server;
  state: PanelMenuState;
  members: readonly ServerMember[];
  roles: readonly Role[];
  onClose: () => void;
  onOpenDirectMessage: (member: ServerMember) => void;
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
  onRefreshServer: () => void | Promise<void>;
}

const noUserIds: string[] = [];
const noVolumes: Record<string, number> = {};
const noMembers: ServerMember[] = [];

const settled = (work: () => Promise<void>) =>
  work().then(
    () => true,
    () => false,
  );

export function PanelMemberMenu({ server, state, members, roles, onClose, ...host }: PanelMemberMenuProps) {
  const viewerId = useAuthStore((store) => store.user?.id ?? null);
  const servers = useServerStore((store) => store.servers);
  const membersByServer = useServerStore((store) => store.members);
  const fullList = useServerStore((store) => store.members[server.id] ?? noMembers);
  const userId = state.member.userId;
  const blocked = useFriendsStore((store) => store.blockedUsers.some((entry) => entry.userId === userId));
  const isLocallyMuted = useSettingsStore((store) => (store.localMutedUsersByServer[server.id] ?? noUserIds).includes(userId));
  const volume = useSettingsStore((store) => (store.memberVolumesByServer[server.id] ?? noVolumes)[userId] ?? 100);
  const menuRef = useRef<HTMLDivElement>(null);

  const listed = members.find((member) => member.userId === userId) ?? null;
  const target = listed ?? state.member;
  // The viewer's own entry may lie on a page not loaded yet; the full list has it.
  const viewerRecord = members.find((member) => member.userId === viewerId) ?? fullList.find((member) => member.userId === viewerId) ?? null;
  const name = getMemberDisplayName(target);
  const items = memberMenuItems({ viewerId, targetId: userId, server, viewerRecord, target, roles, servers, membersByServer, form: 'panel' });
  const refresh = () => Promise.resolve(host.onRefreshServer());

  const controller = useMemberMenuController({
    serverId: server.id,
    targetId: userId,
    target,
    name,
    isBlocked: blocked,
    isLocallyMuted,
    onClose,
    reload: refresh,
    openMessage: () => {
      host.onOpenDirectMessage(target);
      return true;
    },
    changeBlock: (block) => settled(() => host.onUpdateBlockedUser(target, block)),
    invite: (to) => settled(() => host.onInviteToServer(target, to)),
  });
  const dialog = controller.dialog;
  useFloatingDismiss(dialog === null, { surface: 'member-menu', ref: menuRef, onDismiss: onClose, closeOnBlur: true, closeOnScroll: 'outside' });

  // A member who leaves the list takes the menu and any idle dialog along.
  const gone = listed === null;
  useEffect(() => {
    if (gone && !dialog?.busy) onClose();
  }, [gone, dialog?.busy, onClose]);

  if (dialog) {
    return <ModerationDialog dialog={dialog} onChange={controller.setDialog} onCancel={controller.cancelDialog} onConfirm={controller.confirmDialog} />;
  }
  return createPortal(
    <MemberMenuView
      menuRef={menuRef}
      style={{ left: state.place.left, top: state.place.top }}
      side={state.place.side}
      name={name}
      items={items}
      target={target}
      busy={controller.busy}
      isBlocked={blocked}
      isLocallyMuted={isLocallyMuted}
      volume={volume}
      timedOut={isTimedOut(target.timedOutUntil)}
      onToggleRole={controller.toggleRole}
      onInvite={controller.invite}
      onMessage={controller.message}
      onBlock={controller.block}
      onLocalMuteToggle={controller.toggleLocalMute}
      onVolumeChange={controller.setVolume}
      onTimeout={() => controller.timeoutItem(isTimedOut(target.timedOutUntil))}
      onMute={controller.toggleMute}
      onBan={controller.openBan}
      onKick={controller.openKick}
    />,
    document.body,
  );
}
