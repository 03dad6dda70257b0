// The right column of the server workspace: the server's header and menu, the
// toolbar, and the tree of categories and channels, arranged by drag and drop.
// It stays mounted across server switches, so folded categories and open
// menus survive a switch; a new mount starts with everything unfolded.
import { useMemo, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import { CirclePlus, Settings, Trash2 } from 'lucide-react';
import { useI18n } from '../../core/i18n';
import type { Channel, ChannelCategory, Server, ServerMember, VoiceParticipant } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useReadStateStore, useServerStore, useVoiceStore, useWorkspaceStore } from '../../core/stores';
import { ServerExitDialog } from '../exit/ServerExitDialog';
import type { ServerExitMode } from '../permissions';
import { ServerSettingsModal } from '../settings/ServerSettingsModal';
import { ChannelCreateDialog, type ChannelCreateDraft } from '../channels/ChannelCreateDialog';
import { ChannelManageDialog, type ChannelManageMode } from '../channels/ChannelManageDialog';
import { InviteModal } from '../invites/InviteModal';
import { buildTopLevelLayout, channelsByCategory, moveLayoutItem, sortByPosition, type LayoutDropTarget } from '../layout/channelLayout';
import { LayoutDragPreview } from '../layout/LayoutDragPreview';
import { useChannelLayoutDrag } from '../layout/useChannelLayoutDrag';
import { useLayoutSaver } from '../layout/useLayoutSaver';
import { useFloatingDismiss } from '../../core/ui/useFloatingDismiss';
import { ChannelTree, type SidebarEntity } from './ChannelTree';
import { MenuItems, type MenuItemLook } from './MenuItems';
import { SidebarContextMenu } from './SidebarContextMenu';
import { ServerHeader } from './ServerHeader';
import { entityMenuEntries, sidebarAccess, type EntityMenuAction, type ServerMenuAction } from './sidebarAccess';
import { useVoiceUsers } from './voice/useVoiceUsers';
import { VoiceDragPreview } from './voice/VoiceDragPreview';
import { VoiceUserMenu } from './voice/VoiceUserMenu';
import { voiceChannelUsers } from './voice/voiceUserEntry';
import { VoiceUsersContext } from './voice/VoiceUsersContext';
import '../admin.css';
import './sidebar.css';
import { labelText } from '../../core/format';

interface ChannelSidebarProps {
  server: Server;
  /** Opens a channel: a voice channel is joined, a text channel shown and marked read. */
  onSelectChannel: (channel: Channel) => void;
  onOpenDirectMessage: (member: ServerMember) => void;
  /** Shows its own toasts; rejects on failure. */
  onInviteToServer: (member: ServerMember, server: Server) => Promise<void>;
  /** Shows its own toasts; rejects on failure. */
  onUpdateBlockedUser: (member: ServerMember, block: boolean) => Promise<void>;
  /** Reloads the server's structure; resolves once the stores hold it anew, rejects when it could not. */
  onRefreshStructure: () => Promise<void>;
}


type ContextMenu =
  | { kind: 'entity'; entity: SidebarEntity; x: number; y: number }
  | { kind: 'insert'; target: LayoutDropTarget; x: number; y: number };

/** Room the menus keep from the window's right and bottom edges. */
const entityMenuReserve = { width: 196, height: 96 };
const insertMenuReserve = { width: 220, height: 72 };

const noCategories: ChannelCategory[] = [];
const noChannels: Channel[] = [];
const noParticipants: Record<string, VoiceParticipant[]> = {};

export function ChannelSidebar({ server, onSelectChannel, onOpenDirectMessage, onInviteToServer, onUpdateBlockedUser, onRefreshStructure }: ChannelSidebarProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const storedCategories = useServerStore((state) => state.categories[server.id] ?? noCategories);
  const storedChannels = useServerStore((state) => state.channels[server.id] ?? noChannels);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const voiceChannelId = useVoiceStore((state) => state.activeChannelId);
  const participants = useVoiceStore((state) => state.channelParticipants ?? noParticipants);
  const liveParticipants = useVoiceStore((state) => state.participants);

  const categories = useMemo(() => sortByPosition(storedCategories), [storedCategories]);
  const channels = useMemo(() => sortByPosition(storedChannels), [storedChannels]);
  // The same lists the voice users show: the live room for the connected channel.
  const voiceUserCounts = useMemo(() => {
    const voice = { activeChannelId: voiceChannelId, participants: liveParticipants, channelParticipants: participants };
    const ids = new Set([...Object.keys(participants), ...(voiceChannelId ? [voiceChannelId] : [])]);
    return Object.fromEntries([...ids].map((channelId) => [channelId, voiceChannelUsers(channelId, voice).length]));
  }, [participants, liveParticipants, voiceChannelId]);
  const access = sidebarAccess(server, userId);

  const [serverMenuOpen, setServerMenuOpen] = useState(false);
  const [contextMenu, setContextMenu] = useState<ContextMenu | null>(null);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [exitMode, setExitMode] = useState<ServerExitMode | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // Each dialog belongs to the server it was opened on: a switch of servers leaves it behind.
  const [inviteFor, setInviteFor] = useState<string | null>(null);
  const [createState, setCreateDraft] = useState<(ChannelCreateDraft & { serverId: string }) | null>(null);
  const [manageState, setManage] = useState<{ entity: SidebarEntity; mode: ChannelManageMode; serverId: string } | null>(null);
  const createDraft = createState?.serverId === server.id ? createState : null;
  const manage = manageState?.serverId === server.id ? manageState : null;

  const menuRef = useRef<HTMLDivElement>(null);
  const closeMenus = () => {
    setServerMenuOpen(false);
    setContextMenu(null);
  };
  useFloatingDismiss(serverMenuOpen || contextMenu !== null, { surface: serverMenuOpen ? 'server-menu' : 'channel-menu', ref: menuRef, onDismiss: closeMenus, closeOnBlur: true, closeOnScroll: true });

  const { reordering, saveChannelLayout } = useLayoutSaver(onRefreshStructure);
  const serverId = server.id;
  const drag = useChannelLayoutDrag({
    enabled: access.manageChannelOrder,
    reordering,
    onPress: () => setContextMenu(null),
    // Every drop on a target is saved, one that changes nothing included.
    onDrop: (item, target) =>
      void saveChannelLayout(serverId, (current) => moveLayoutItem(current.categories, current.channels, item, target)),
  });

  const voiceUsers = useVoiceUsers({ server, reordering, closeSidebarMenus: closeMenus });

  const openCreate = (draft: ChannelCreateDraft) => {
    closeMenus();
    setCreateDraft({ ...draft, serverId: server.id });
  };
  const topLevelEnd = (): LayoutDropTarget => ({ scope: 'top-level', index: buildTopLevelLayout(categories, channels).length });

  const chooseServerAction = (action: ServerMenuAction) => {
    setServerMenuOpen(false);
    switch (action) {
      case 'settings':
        setSettingsOpen(true);
        return;
      case 'invite':
        setInviteFor(server.id);
        return;
      case 'createChannel':
        openCreate({ kind: 'channel', categoryId: null, insertTarget: topLevelEnd() });
        return;
      case 'createCategory':
        openCreate({ kind: 'category', categoryId: null, insertTarget: topLevelEnd() });
        return;
      case 'deleteServer':
      case 'leaveServer':
        setExitMode(access.exitMode);
    }
  };

  const openMenuAt = (event: ReactMouseEvent, reserve: { width: number; height: number }, menu: (x: number, y: number) => ContextMenu) => {
    event.preventDefault();
    event.stopPropagation();
    setServerMenuOpen(false);
    setContextMenu(menu(Math.min(event.clientX, window.innerWidth - reserve.width), Math.min(event.clientY, window.innerHeight - reserve.height)));
  };
  const openEntityMenu = (event: ReactMouseEvent, entity: SidebarEntity) => {
    if (!entityMenuEntries(access, entity.itemType)) return;
    openMenuAt(event, entityMenuReserve, (x, y) => ({ kind: 'entity', entity, x, y }));
  };
  const openInsertMenu = (event: ReactMouseEvent, target: LayoutDropTarget) => {
    if (!access.createChannels) return;
    openMenuAt(event, insertMenuReserve, (x, y) => ({ kind: 'insert', target, x, y }));
  };

  const chooseEntityAction = (entity: SidebarEntity, action: EntityMenuAction) => {
    setContextMenu(null);
    if (action === 'createChannel') {
      const count = channelsByCategory(categories, channels).get(entity.id)?.length ?? 0;
      openCreate({ kind: 'channel', categoryId: entity.id, insertTarget: { scope: 'category', categoryId: entity.id, index: count } });
      return;
    }
    setManage({ entity, mode: action === 'settings' ? 'edit' : action, serverId: server.id });
  };

  const entityLook = (action: EntityMenuAction): MenuItemLook => {
    switch (action) {
      case 'createChannel':
        return { label: t('channelSidebar.serverMenu.createChannel'), icon: CirclePlus };
      case 'settings':
        return { label: t('common.settings'), icon: Settings };
      case 'permissions':
        return { label: t('common.permissions'), icon: Settings };
      case 'delete':
        return { label: t('common.delete'), icon: Trash2, danger: true };
    }
  };

  const selectChannel = (channel: Channel) => {
    onSelectChannel(channel);
    if (channel.type === 'text') useReadStateStore.getState().clearCount(channel.id);
  };

  const entityEntries = contextMenu?.kind === 'entity' ? entityMenuEntries(access, contextMenu.entity.itemType) : null;

  return (
    <VoiceUsersContext.Provider value={voiceUsers}>
      <aside className="channel-panel abyss-panel is-channel-sidebar" aria-label={labelText(server.name)}>
        <ServerHeader
          server={server}
          access={access}
          menuOpen={serverMenuOpen}
          menuRef={menuRef}
          onToggleMenu={(open) => {
            setContextMenu(null);
            setServerMenuOpen(open);
          }}
          onChoose={chooseServerAction}
        />
        <div className="channel-toolbar is-compact">
          <span className="channel-section-title">{t('channelSidebar.toolbar.channels')}</span>
          {access.createChannels ? (
            <span className="channel-toolbar-actions">
              <button
                type="button"
                className={`channel-toolbar-icon-button${createDraft?.kind === 'channel' ? ' is-active' : ''}`}
                aria-label={t('channelSidebar.toolbar.addChannel')}
                title={t('channelSidebar.toolbar.addChannel')}
                onClick={() => openCreate({ kind: 'channel', categoryId: null, insertTarget: topLevelEnd() })}
              >
                #
              </button>
              <button
                type="button"
                className={`channel-toolbar-icon-button${createDraft?.kind === 'category' ? ' is-active' : ''}`}
                aria-label={t('channelSidebar.toolbar.addCategory')}
                title={t('channelSidebar.toolbar.addCategory')}
                onClick={() => openCreate({ kind: 'category', categoryId: null, insertTarget: topLevelEnd() })}
              >
                ≡
              </button>
            </span>
          ) : null}
        </div>
        <div
          className="channel-scroll channel-scroll-single"
          onContextMenu={(event) => {
            if (event.target === event.currentTarget) openInsertMenu(event, topLevelEnd());
          }}
        >
          <ChannelTree
            categories={categories}
            channels={channels}
            collapsed={collapsed}
            draggable={access.manageChannelOrder}
            reordering={reordering}
            drag={drag}
            activeChannelId={activeChannelId}
            voiceChannelId={voiceChannelId}
            voiceUserCounts={voiceUserCounts}
            onToggleCategory={(categoryId) => setCollapsed((current) => ({ ...current, [categoryId]: !current[categoryId] }))}
            onSelectChannel={selectChannel}
            onEntityMenu={openEntityMenu}
            onInsertMenu={openInsertMenu}
          />
        </div>
      </aside>
      {contextMenu?.kind === 'entity' && entityEntries ? (
        <SidebarContextMenu menuRef={menuRef} className="is-entity-menu" x={contextMenu.x} y={contextMenu.y} label={contextMenu.entity.name}>
          <MenuItems entries={entityEntries} look={entityLook} onChoose={(action) => chooseEntityAction(contextMenu.entity, action)} />
        </SidebarContextMenu>
      ) : null}
      {contextMenu?.kind === 'insert' ? (
        <SidebarContextMenu menuRef={menuRef} className="is-insert-menu" x={contextMenu.x} y={contextMenu.y} label={t('channelSidebar.serverMenu.createChannel')}>
          <MenuItems
            entries={[{ kind: 'item', action: 'createChannel' }]}
            look={entityLook}
            onChoose={() => {
              const { target } = contextMenu;
              openCreate({ kind: 'channel', categoryId: target.scope === 'category' ? target.categoryId : null, insertTarget: target });
            }}
          />
        </SidebarContextMenu>
      ) : null}
      {createDraft ? (
        <ChannelCreateDialog
          serverId={server.id}
          draft={createDraft}
          categories={categories}
          saveChannelLayout={saveChannelLayout}
          onRefreshStructure={onRefreshStructure}
          onClose={() => setCreateDraft(null)}
        />
      ) : null}
      {manage ? (
        <ChannelManageDialog
          key={`${manage.entity.itemType}:${manage.entity.id}:${manage.mode}`}
          serverId={server.id}
          entity={manage.entity}
          mode={manage.mode}
          onRefreshStructure={onRefreshStructure}
          onClose={() => setManage(null)}
        />
      ) : null}
      {exitMode ? (
        <ServerExitDialog
          key={server.id}
          mode={exitMode}
          server={server}
          onClose={() => setExitMode(null)}
          onExited={() => useWorkspaceStore.getState().setActiveWorkspace('friends')}
        />
      ) : null}
      {inviteFor === server.id ? <InviteModal key={server.id} server={server} onClose={() => setInviteFor(null)} /> : null}
      {settingsOpen ? (
        <ServerSettingsModal
          server={server}
          onClose={() => setSettingsOpen(false)}
          onSaved={(saved) => useServerStore.getState().updateServer(saved)}
          onRefreshData={onRefreshStructure}
        />
      ) : null}
      {drag.dragging && drag.pointer ? <LayoutDragPreview item={drag.dragging} pointer={drag.pointer} categories={categories} channels={channels} /> : null}
      <VoiceUserMenu
        onOpenDirectMessage={onOpenDirectMessage}
        onInviteToServer={onInviteToServer}
        onUpdateBlockedUser={onUpdateBlockedUser}
      />
      <VoiceDragPreview />
    </VoiceUsersContext.Provider>
  );
}
