// The state behind an open member menu: its busy marks, its dialog, and the
// actions wired to the host's ways of messaging, blocking, inviting and
// reloading. One request of each kind at a time.
import { useRef, useState } from 'react';
import { isolateText } from '../../core/format';
import { translate } from '../../core/i18n';
import { getMemberDisplayName } from '../../core/permissions';
import type { Role, Server, ServerMember, UserLabel } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { toast } from '../../core/stores';
import type { MemberMenuBusy } from './MemberMenuView';
import { openDialog, type ModerationDialogState } from './ModerationDialogs';
import { banMember, clearTimeout, kickMember, toggleMemberMute, toggleMemberRole, applyTimeout } from './memberActions';
import { timeoutRequestOf } from './timeoutChoice';

interface MemberMenuHost {
  serverId: string | null;
  targetId: string;
  /** The person's live record, when they are a member. */
  target: ServerMember | null;
  name: UserLabel;
  isBlocked: boolean;
  isLocallyMuted: boolean;
  onClose: () => void;
  reload: () => Promise<void>;
  openMessage: () => Promise<boolean> | boolean;
  changeBlock: (block: boolean) => Promise<boolean>;
  invite: (server: Server) => Promise<boolean>;
}

const idle: MemberMenuBusy = { roleId: null, inviteServerId: null, message: false, block: false, mute: false };

export function useMemberMenuController(host: MemberMenuHost) {
  const [busy, setBusy] = useState<MemberMenuBusy>(idle);
  const [dialog, setDialog] = useState<ModerationDialogState | null>(null);
  const busyRef = useRef(idle);
  const clearingTimeout = useRef(false);
  const mark = (changes: Partial<MemberMenuBusy>) => {
    busyRef.current = { ...busyRef.current, ...changes };
    setBusy(busyRef.current);
  };
  const reloadQuietly = () => host.reload().catch(() => undefined);
  const { serverId, targetId, target, name } = host;

  const toggleRole = async (role: Role) => {
    if (!serverId || busyRef.current.roleId) return;
    mark({ roleId: role.id });
    const saved = await toggleMemberRole(serverId, targetId, role.id);
    mark({ roleId: null });
    if (!saved) await reloadQuietly();
  };

  const toggleMute = async () => {
    if (!serverId || busyRef.current.mute) return;
    mark({ mute: true });
    const saved = await toggleMemberMute(serverId, targetId);
    mark({ mute: false });
    if (!saved) await reloadQuietly();
  };

  const message = async () => {
    if (busyRef.current.message) return;
    mark({ message: true });
    const opened = await host.openMessage();
    mark({ message: false });
    if (opened) host.onClose();
  };

  const block = async () => {
    if (busyRef.current.block) return;
    mark({ block: true });
    const done = await host.changeBlock(!host.isBlocked);
    mark({ block: false });
    if (done) host.onClose();
  };

  const invite = async (server: Server) => {
    if (busyRef.current.inviteServerId) return;
    mark({ inviteServerId: server.id });
    const done = await host.invite(server);
    mark({ inviteServerId: null });
    if (done) host.onClose();
  };

  const toggleLocalMute = () => {
    if (!serverId) return;
    useSettingsStore.getState().setMemberLocallyMuted(serverId, targetId, !host.isLocallyMuted);
    toast.success(translate(host.isLocallyMuted ? 'moderation.toast.localMuteDisabled' : 'moderation.toast.localMuteEnabled', { name: isolateText(name) }));
  };

  const setVolume = (volume: number) => {
    if (serverId) useSettingsStore.getState().setMemberVolume(serverId, targetId, volume);
  };

  // Lifting a timeout gets a mark too, so a double click sends one request.
  const timeoutItem = async (timedOut: boolean) => {
    if (!serverId || !target) return;
    if (!timedOut) {
      setDialog(openDialog('timeout', target));
      return;
    }
    if (clearingTimeout.current) return;
    clearingTimeout.current = true;
    const cleared = await clearTimeout(serverId, targetId, name);
    clearingTimeout.current = false;
    if (cleared) {
      host.onClose();
      await reloadQuietly();
    }
  };

  const confirmDialog = async () => {
    if (!serverId || !dialog || dialog.busy) return;
    const dialogName = getMemberDisplayName(dialog.member);
    let done: boolean;
    if (dialog.kind === 'timeout') {
      const request = timeoutRequestOf(dialog.preset, dialog.customUntil);
      if (!request) {
        toast.error(translate('moderation.dialog.timeoutInvalid'));
        return;
      }
      setDialog({ ...dialog, busy: true });
      done = await applyTimeout(serverId, dialog.member, request, dialog.reason, dialogName);
    } else if (dialog.kind === 'ban') {
      setDialog({ ...dialog, busy: true });
      done = await banMember(serverId, dialog.member.userId, dialog.reason, dialogName);
    } else {
      setDialog({ ...dialog, busy: true });
      done = await kickMember(serverId, dialog.member.userId, dialogName);
    }
    if (done) {
      setDialog(null);
      host.onClose();
    } else {
      setDialog((current) => (current ? { ...current, busy: false } : current));
    }
    await reloadQuietly();
  };

  const cancelDialog = () => {
    if (dialog?.busy) return;
    setDialog(null);
    host.onClose();
  };

  return {
    busy,
    dialog,
    setDialog,
    toggleRole: (role: Role) => void toggleRole(role),
    toggleMute: () => void toggleMute(),
    message: () => void message(),
    block: () => void block(),
    invite: (server: Server) => void invite(server),
    toggleLocalMute,
    setVolume,
    timeoutItem: (timedOut: boolean) => void timeoutItem(timedOut),
    openKick: () => target && setDialog(openDialog('kick', target)),
    openBan: () => target && setDialog(openDialog('ban', target)),
    confirmDialog: () => void confirmDialog(),
    cancelDialog,
  };
}
