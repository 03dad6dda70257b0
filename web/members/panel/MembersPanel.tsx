// The members column of the server workspace: the loaded directory grouped by
// hoisted role, then online, then offline; rendered 120 at first and 80 more
// as the reader nears the end, asking for the next directory page only once
// every loaded member shows. A page that fails stops the automatic loading
// until the reader scrolls or presses again.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { formatNumber, labelText } from '../../core/format';
import { Label } from '../../core/ui/Label';
import { compareText } from '../../core/format/formatters';
import { useI18n } from '../../core/i18n';
import { groupMembersForList } from '../../core/permissions';
import type { Role, Server, ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useMemberPopoutStore, useServerStore } from '../../core/stores';
import { hasAnyItem, memberMenuItems } from '../menu/memberMenuRules';
import { placePanelMenu } from '../menu/menuPlacement';
import { MemberCard } from './MemberCard';
import { PanelMemberMenu, type PanelMenuState } from './PanelMemberMenu';
import { cutGroups, endAction, fillSlackPx, nearEndPx, revealMore, settleVisibleCount, type VisibleWindow } from './visibleCount';
import './members.css';

interface MembersPanelProps {
  server: Server;
  members: ServerMember[];
  hasMoreMembers: boolean;
  isLoadingMoreMembers: boolean;
  onLoadMoreMembers: () => void;
  onOpenDirectMessage: (member: ServerMember) => void;
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
  onRefreshServer: () => void | Promise<void>;
}

const noRoles: Role[] = [];
const noUserIds: string[] = [];
const noMembers: ServerMember[] = [];

export function MembersPanel(props: MembersPanelProps) {
  const { server, members, hasMoreMembers, isLoadingMoreMembers, onLoadMoreMembers } = props;
  const { t, locale } = useI18n();
  const viewerId = useAuthStore((state) => state.user?.id ?? null);
  const roles = useServerStore((state) => state.roles[server.id] ?? noRoles);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer[server.id] ?? noUserIds);
  const [visible, setVisible] = useState<VisibleWindow>(() => settleVisibleCount({ serverId: server.id, count: 0 }, server.id, members.length));
  const [menu, setMenu] = useState<PanelMenuState | null>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  // Set when an automatic page request came back with nothing new: no more automatic requests until the reader acts.
  const [latched, setLatched] = useState(false);
  const autoRequest = useRef<{ memberCount: number; started: boolean } | null>(null);

  const settled = settleVisibleCount(visible, server.id, members.length);
  if (settled !== visible) setVisible(settled);
  const visibleCount = settled.count;

  const groups = useMemo(
    () =>
      groupMembersForList(members, roles, {
        compare: (a, b) => compareText(a, b, locale),
        titles: { online: t('members.group.online'), offline: t('members.group.offline') },
      }),
    [members, roles, locale, t],
  );
  const rendered = useMemo(() => cutGroups(groups, visibleCount), [groups, visibleCount]);

  const act = useCallback(
    (latch: boolean) => {
      const action = endAction({ visibleCount, memberCount: members.length, hasMore: hasMoreMembers, loading: isLoadingMoreMembers, latched: latch });
      if (action === 'reveal') setVisible((current) => ({ ...current, count: revealMore(current.count, members.length) }));
      if (action === 'fetch') {
        autoRequest.current = { memberCount: members.length, started: false };
        onLoadMoreMembers();
      }
    },
    [visibleCount, members.length, hasMoreMembers, isLoadingMoreMembers, onLoadMoreMembers],
  );

  // A list that does not fill its column, or is read at its end, keeps revealing
  // and loading by itself. A finished request that brought no member while more remain counts as
  // failed: it latches before the next automatic request could go out.
  useLayoutEffect(() => {
    let latch = latched;
    const request = autoRequest.current;
    if (request && isLoadingMoreMembers) request.started = true;
    if (request?.started && !isLoadingMoreMembers) {
      autoRequest.current = null;
      if (members.length === request.memberCount && hasMoreMembers) {
        latch = true;
        setLatched(true);
      }
    }
    const element = scrollRef.current;
    if (!element || isLoadingMoreMembers) return;
    // Also when the reader already sits at the end: a page that arrives there brings no scroll event.
    const fits = element.scrollHeight <= element.clientHeight + fillSlackPx;
    const atEnd = element.scrollTop > 0 && element.scrollHeight - element.scrollTop - element.clientHeight <= nearEndPx;
    if (fits || atEnd) act(latch);
  }, [visibleCount, members.length, isLoadingMoreMembers, hasMoreMembers, onLoadMoreMembers, latched, act]);

  const onScroll = () => {
    const element = scrollRef.current;
    if (!element || isLoadingMoreMembers) return;
    if (element.scrollHeight - element.scrollTop - element.clientHeight > nearEndPx) return;
    setLatched(false);
    act(false);
  };

  const onPress = () => {
    setLatched(false);
    act(false);
  };

  const onOpenPopout = useCallback(
    (member: ServerMember, card: HTMLElement) =>
      useMemberPopoutStore.getState().openPopout({ serverId: server.id, userId: member.userId, anchorRect: card.getBoundingClientRect(), source: 'member-list' }),
    [server.id],
  );

  // Read through a ref, so the cards' handler stays the same when the list changes.
  const latest = useRef({ members, viewerId, server, roles });
  useLayoutEffect(() => {
    latest.current = { members, viewerId, server, roles };
  });
  const onContextMenu = useCallback(
    (member: ServerMember, event: MouseEvent<HTMLElement>) => {
      event.preventDefault();
      event.stopPropagation();
      const { members, viewerId, server, roles } = latest.current;
      const state = useServerStore.getState();
      const viewerRecord =
        members.find((entry) => entry.userId === viewerId) ?? (state.members[server.id] ?? noMembers).find((entry) => entry.userId === viewerId) ?? null;
      const items = memberMenuItems({
        viewerId,
        targetId: member.userId,
        server,
        viewerRecord,
        target: member,
        roles,
        servers: state.servers,
        membersByServer: state.members,
        form: 'panel',
      });
      if (!hasAnyItem(items)) {
        setMenu(null);
        return;
      }
      setMenu({ member, place: placePanelMenu({ x: event.clientX, y: event.clientY }, { width: window.innerWidth, height: window.innerHeight }) });
    },
    [],
  );
  const closeMenu = useCallback(() => setMenu(null), []);

  const complete = !hasMoreMembers && !isLoadingMoreMembers;
  const canReveal = visibleCount < members.length;
  const showButton = canReveal || hasMoreMembers || isLoadingMoreMembers;

  return (
    <div className="members-scroll" role="region" ref={scrollRef} onScroll={onScroll} aria-label={t('members.listLabel')}>
      {members.length === 0 ? (
        <div className="member-placeholder">
          <span className="member-placeholder-mark" aria-hidden="true">
            QV
          </span>
          <strong>{t('members.placeholder.title')}</strong>
          <p>{t('members.placeholder.body')}</p>
        </div>
      ) : null}
      {rendered.map((group) => (
        <section key={group.key} className="member-group" aria-label={labelText(group.title)}>
          <h3 className="member-group-title">
            <Label text={group.title} />
            {complete ? ` — ${formatNumber(group.totalMembers)}` : null}
          </h3>
          {group.members.map((member) => (
            <MemberCard
              key={member.userId}
              serverId={server.id}
              member={member}
              isSelf={member.userId === viewerId}
              isLocallyMuted={localMuted.includes(member.userId)}
              roles={roles}
              onOpenPopout={onOpenPopout}
              onContextMenu={onContextMenu}
            />
          ))}
        </section>
      ))}
      {showButton ? (
        <button type="button" className="ghost-button-inline member-load-more" disabled={isLoadingMoreMembers} onClick={onPress}>
          {t(isLoadingMoreMembers ? 'common.loading' : canReveal ? 'members.loadMore.render' : 'members.loadMore.fetch')}
        </button>
      ) : null}
      {menu ? (
        <PanelMemberMenu
          key={`${menu.member.userId}:${menu.place.left}:${menu.place.top}`}
          server={server}
          state={menu}
          members={members}
          roles={roles}
          onClose={closeMenu}
          onOpenDirectMessage={props.onOpenDirectMessage}
          onInviteToServer={props.onInviteToServer}
          onUpdateBlockedUser={props.onUpdateBlockedUser}
          onRefreshServer={props.onRefreshServer}
        />
      ) : null}
    </div>
  );
}
