// The member menu's rows, shared by the message-author form and the members
// panel: roles and invites as side submenus, message and block, the volume
// control, then the moderators' items. The hosts own the state and the actions.
import type { CSSProperties, Ref } from 'react';
import { formatNumber, labelText, safeColour } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Role, Server, ServerMember, UserLabel } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { MemberVolumeControl } from '../volume/MemberVolumeControl';
import type { MemberMenuItems } from './memberMenuRules';
import { MenuSubmenu } from './MenuSubmenu';
import type { SubmenuSide } from './menuPlacement';
import '../memberContext.css';
import './memberMenu.css';

export interface MemberMenuBusy {
  roleId: string | null;
  inviteServerId: string | null;
  message: boolean;
  block: boolean;
  mute: boolean;
}

interface MemberMenuViewProps {
  menuRef: Ref<HTMLDivElement>;
  style: CSSProperties;
  side: SubmenuSide;
  name: UserLabel;
  items: MemberMenuItems;
  target: ServerMember | null;
  busy: MemberMenuBusy;
  isBlocked: boolean;
  isLocallyMuted: boolean;
  volume: number;
  timedOut: boolean;
  onToggleRole: (role: Role) => void;
  onInvite: (server: Server) => void;
  onMessage: () => void;
  onBlock: () => void;
  onLocalMuteToggle: () => void;
  onVolumeChange: (volume: number) => void;
  onTimeout: () => void;
  onMute: () => void;
  onBan: () => void;
  onKick: () => void;
}

export function MemberMenuView({ menuRef, ...props }: MemberMenuViewProps) {
  const { t } = useI18n();
  const { items, busy, target, side, name } = props;
  const first = items.assignableRoles.length > 0 || items.inviteServers.length > 0 || items.canMessage || items.canBlock;
  const moderation = items.canTimeout || items.canMute || items.canBan || items.canKick;
  const heldRoles = new Set(target?.roleIds ?? []);
  return (
    <div
      ref={menuRef}
      className="member-context-menu"
      role="menu"
      aria-label={labelText(name)}
      style={props.style}
      onMouseDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.assignableRoles.length > 0 ? (
        <MenuSubmenu side={side} label={t('moderation.menu.manageRoles')} name={name} help={t('moderation.menu.rolesHelp')}>
          {items.assignableRoles.map((role) => {
            const active = heldRoles.has(role.id);
            const saving = busy.roleId === role.id;
            const colour = safeColour(role.colorHex);
            return (
              <button
                key={role.id}
                type="button"
                role="menuitemcheckbox"
                aria-checked={active}
                className={`member-role-menu-item${active ? ' is-active' : ''}`}
                disabled={busy.roleId !== null}
                onClick={() => props.onToggleRole(role)}
              >
                <span className={`member-context-checkbox${active ? ' is-checked' : ''}`} aria-hidden="true">
                  {saving ? '…' : active ? '✓' : ''}
                </span>
                <span className="role-swatch" style={{ background: colour ?? '#5c6578' }} aria-hidden="true" />
                <span className="member-role-menu-copy">
                  <strong style={colour ? { color: colour } : undefined}>
                    <Label text={role.name} />
                  </strong>
                </span>
                <span className="member-role-menu-state">{saving ? '…' : active ? t('moderation.menu.roleEnabled') : ''}</span>
              </button>
            );
          })}
        </MenuSubmenu>
      ) : null}
      {items.inviteServers.length > 0 ? (
        <MenuSubmenu side={side} label={t('moderation.menu.inviteToServer')} name={name} help={t('moderation.menu.inviteHelp')}>
          {items.inviteServers.map((server) => (
            <button
              key={server.id}
              type="button"
              role="menuitem"
              className="member-role-menu-item"
              disabled={busy.inviteServerId !== null}
              onClick={() => props.onInvite(server)}
            >
              <span className="member-context-checkbox" aria-hidden="true">
                {busy.inviteServerId === server.id ? '…' : ''}
              </span>
              <span className="member-role-menu-copy">
                <strong>
                  <Label text={server.name} />
                </strong>
                <span>{t('common.membersCount', { count: formatNumber(server.memberCount) })}</span>
              </span>
            </button>
          ))}
        </MenuSubmenu>
      ) : null}
      {items.canMessage ? (
        <button type="button" role="menuitem" className="member-context-item" disabled={busy.message} onClick={props.onMessage}>
          {t(busy.message ? 'moderation.menu.messageOpening' : 'moderation.menu.message')}
        </button>
      ) : null}
      {items.canBlock ? (
        <button
          type="button"
          role="menuitem"
          className={`member-context-item${props.isBlocked ? '' : ' is-danger'}`}
          disabled={busy.block}
          onClick={props.onBlock}
        >
          {busy.block
            ? t(props.isBlocked ? 'moderation.menu.unblocking' : 'moderation.menu.blocking')
            : t(props.isBlocked ? 'moderation.menu.unblock' : 'moderation.menu.block')}
        </button>
      ) : null}
      {first && (items.canVolume || moderation) ? <div className="member-context-separator" role="separator" /> : null}
      {items.canVolume ? (
        <MemberVolumeControl
          isLocallyMuted={props.isLocallyMuted}
          volume={props.volume}
          onLocalMuteToggle={props.onLocalMuteToggle}
          onVolumeChange={props.onVolumeChange}
        />
      ) : null}
      {items.canVolume && moderation ? <div className="member-context-separator" role="separator" /> : null}
      {items.canTimeout ? (
        <button type="button" role="menuitemcheckbox" aria-checked={props.timedOut} className="member-context-item" onClick={props.onTimeout}>
          <span>{t(props.timedOut ? 'moderation.menu.timeoutClear' : 'moderation.menu.timeoutApply')}</span>
          <span className={`member-context-checkbox${props.timedOut ? ' is-checked' : ''}`} aria-hidden="true">
            {props.timedOut ? '✓' : ''}
          </span>
        </button>
      ) : null}
      {items.canMute ? (
        <button
          type="button"
          role="menuitemcheckbox"
          aria-checked={!!target?.isMuted}
          className="member-context-item"
          disabled={busy.mute}
          onClick={props.onMute}
        >
          <span>{t('moderation.menu.serverMute')}</span>
          <span className={`member-context-checkbox${target?.isMuted ? ' is-checked' : ''}`} aria-hidden="true">
            {busy.mute ? '…' : target?.isMuted ? '✓' : ''}
          </span>
        </button>
      ) : null}
      {items.canBan ? (
        <button type="button" role="menuitem" className="member-context-item is-danger" onClick={props.onBan}>
          {t('moderation.menu.ban')}
        </button>
      ) : null}
      {items.canKick ? (
        <button type="button" role="menuitem" className="member-context-item is-danger" onClick={props.onKick}>
          {t('moderation.menu.kick')}
        </button>
      ) : null}
    </div>
  );
}
