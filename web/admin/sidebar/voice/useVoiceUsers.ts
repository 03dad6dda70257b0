// The state behind the sidebar's voice users: the open voice-user menu, the
// drag of a person onto another voice channel, and the move requests. A move stays pending until the service has answered and
// the realtime event has taken the person out of the channel they were in, so
// the entry cannot be dragged again from where it no longer is.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from 'react';
import { serverApi } from '../../../core/api';
import { getApiErrorMessage } from '../../../core/i18n';
import { hasServerPermission } from '../../../core/permissions';
import type { Channel, Server, ServerMember } from '../../../core/records';
import { useAuthStore } from '../../../core/session';
import { useServerStore, useVoiceStore, toast } from '../../../core/stores';
import type { AnchorRect } from '../../../core/stores/memberPopoutStore';
import { usePointerDrag, type DragPoint } from '../../shared/usePointerDrag';
import { voiceChannelUsers, voiceMenuPosition, type ViewerContext } from './voiceUserEntry';

interface VoiceMemberDrag {
  userId: string;
  sourceChannelId: string;
}

interface VoiceUserMenuState {
  member: ServerMember;
  /** The voice channel the member was in when the menu opened. */
  channelId: string;
  anchorRect: AnchorRect;
  x: number;
  y: number;
}

interface PendingMove extends VoiceMemberDrag {
  /** The service has accepted the move; the realtime event is still to come. */
  accepted: boolean;
}

/** How long an accepted move waits for its realtime event before the entry is released anyway. */
const acceptedMoveGraceMs = 5000;

interface VoiceUsersOptions {
  server: Server;
  /** A layout save runs: no voice presses or drags. */
  reordering: boolean;
  /** Closes the sidebar's channel and server menus. */
  closeSidebarMenus: () => void;
}

export interface VoiceUsers {
  server: Server;
  viewer: ViewerContext;
  members: readonly ServerMember[];
  menu: VoiceUserMenuState | null;
  closeMenu: () => void;
  openMenu: (event: ReactMouseEvent<HTMLElement>, member: ServerMember, channelId: string) => void;
  dragging: VoiceMemberDrag | null;
  pointer: DragPoint | null;
  /** The voice channel a release would move the dragged person to. */
  targetChannelId: string | null;
  pendingUserId: string | null;
  pressEntry: (event: ReactPointerEvent, drag: VoiceMemberDrag, draggable: boolean) => void;
  swallowClick: (event: { preventDefault(): void; stopPropagation(): void }) => boolean;
  /** Handlers for a channel row, which takes a voice drop when it is another voice channel. */
  dropRow: (channel: Channel) => { onPointerEnter: () => void; onPointerMove: () => void; onPointerLeave: () => void };
  moveVoiceMember: (drag: VoiceMemberDrag, channelId: string | null) => Promise<void>;
}

const noMembers: ServerMember[] = [];
const noRoles: never[] = [];

export function useVoiceUsers({ server, reordering, closeSidebarMenus }: VoiceUsersOptions): VoiceUsers {
  const viewerId = useAuthStore((state) => state.user?.id ?? null);
  const members = useServerStore((state) => state.members[server.id] ?? noMembers);
  const roles = useServerStore((state) => state.roles[server.id] ?? noRoles);
  const viewer = useMemo<ViewerContext>(
    () => ({ server, viewerId, viewerMember: members.find((member) => member.userId === viewerId), roles }),
    [server, viewerId, members, roles],
  );

  const [menu, setMenu] = useState<VoiceUserMenuState | null>(null);
  const [targetChannelId, setTargetChannelId] = useState<string | null>(null);
  const [pending, setPending] = useState<PendingMove | null>(null);
  const targetRef = useRef<string | null>(null);
  const pendingRef = useRef<PendingMove | null>(null);
  const draggingRef = useRef<VoiceMemberDrag | null>(null);
  const mayMove = hasServerPermission(server, 'MoveMembers', viewerId);

  const aim = useCallback((channelId: string | null) => {
    targetRef.current = channelId;
    setTargetChannelId(channelId);
  }, []);
  const markPending = useCallback((move: PendingMove | null) => {
    pendingRef.current = move;
    setPending(move);
  }, []);

  // An accepted move ends once the person has left the channel they were dragged from.
  useEffect(() => {
    if (!pending?.accepted) return undefined;
    const gone = () => !voiceChannelUsers(pending.sourceChannelId, useVoiceStore.getState()).some((user) => user.userId === pending.userId);
    const release = () => {
      if (pendingRef.current === pending) markPending(null);
    };
    if (gone()) {
      release();
      return undefined;
    }
    const stop = useVoiceStore.subscribe(() => {
      if (gone()) release();
    });
    const timer = setTimeout(release, acceptedMoveGraceMs);
    return () => {
      stop();
      clearTimeout(timer);
    };
  }, [pending, markPending]);

  const serverId = server.id;
  const moveVoiceMember = useCallback(
    async (drag: VoiceMemberDrag, channelId: string | null) => {
      draggingRef.current = null;
      aim(null);
      if (channelId === drag.sourceChannelId) return;
      const move: PendingMove = { ...drag, accepted: false };
      markPending(move);
      try {
        await serverApi.moveMemberVoiceChannel(serverId, drag.userId, channelId);
        if (pendingRef.current === move) markPending({ ...move, accepted: true });
      } catch (error) {
        toast.error(getApiErrorMessage(error, channelId === null ? 'moderation.disconnectMemberFailed' : 'moderation.moveMemberFailed'));
        if (pendingRef.current === move) markPending(null);
      }
    },
    [aim, markPending, serverId],
  );

  const drag = usePointerDrag<VoiceMemberDrag>({
    bodyClass: 'is-voice-member-dragging',
    disabled: reordering || pending !== null,
    onStart: (item) => {
      draggingRef.current = item;
      aim(null);
    },
    onDrop: (item) => {
      const target = targetRef.current;
      draggingRef.current = null;
      aim(null);
      if (target && !pendingRef.current) void moveVoiceMember(item, target);
    },
    onCancel: () => {
      draggingRef.current = null;
      aim(null);
    },
  });

  const closeMenu = useCallback(() => setMenu(null), []);

  const pressEntry = useCallback(
    (event: ReactPointerEvent, item: VoiceMemberDrag, draggable: boolean) => {
      // A press on a person never reaches the row, so it never starts a layout drag.
      event.stopPropagation();
      if (event.button !== 0 || !draggable || !mayMove || reordering || pendingRef.current) return;
      event.preventDefault();
      closeSidebarMenus();
      setMenu(null);
      drag.press(event, item);
    },
    [closeSidebarMenus, drag, mayMove, reordering],
  );

  const openMenu = useCallback(
    (event: ReactMouseEvent<HTMLElement>, member: ServerMember, channelId: string) => {
      event.preventDefault();
      event.stopPropagation();
      closeSidebarMenus();
      const rect = event.currentTarget.getBoundingClientRect();
      const anchorRect: AnchorRect = { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height };
      setMenu({ member, channelId, anchorRect, ...voiceMenuPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight) });
    },
    [closeSidebarMenus],
  );

  const dropRow = useCallback(
    (channel: Channel) => {
      const take = () => {
        const dragged = draggingRef.current;
        if (!dragged || pendingRef.current || channel.type !== 'voice' || channel.id === dragged.sourceChannelId) return;
        if (targetRef.current !== channel.id) aim(channel.id);
      };
      return {
        onPointerEnter: take,
        onPointerMove: take,
        onPointerLeave: () => {
          if (targetRef.current === channel.id) aim(null);
        },
      };
    },
    [aim],
  );

  return {
    server,
    viewer,
    members,
    menu,
    closeMenu,
    openMenu,
    dragging: drag.dragging,
    pointer: drag.pointer,
    targetChannelId,
    pendingUserId: pending?.userId ?? null,
    pressEntry,
    swallowClick: drag.swallowClick,
    dropRow,
    moveVoiceMember,
  };
}

