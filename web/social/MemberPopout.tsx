// The floating member card. The workspace mounts it once; openers call
// `openPopout` and the card closes itself, saving the note first.
import { Plus } from 'lucide-react';
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { userApi } from '../core/api';
import { avatarInitial, formatRelativeTime, labelText } from '../core/format';
import { useI18n } from '../core/i18n';
import { getMemberDisplayName } from '../core/permissions';
import type { Role, ServerMember } from '../core/records';
import {
  normalizePresence,
  presenceAppearance,
  useMemberPopoutStore,
  useProfileModalStore,
  useServerStore,
  type MemberPopoutRequest,
} from '../core/stores';
import { Label } from '../core/ui/Label';
import { useFloatingDismiss } from '../core/ui/useFloatingDismiss';
import { popoutBannerGradient, popoutRoles } from './memberRoles';
import { NoteSection, type NoteTexts } from './NoteSection';
import { placeMemberPopout } from './popoutPlacement';
import { RoleChip } from './RoleChip';
import { useMeasuredSize } from './useMeasuredSize';
import { useNoteEditor } from './useNoteEditor';
import './memberProfile.css';

/** Chips shown before the overflow button. */
const memberPopoutRoleLimit = 4;

const noRoles: readonly Role[] = [];

const noteTexts: NoteTexts = {
  label: 'members.popout.note',
  hint: 'members.popout.noteVisibleOnlyToYou',
  placeholder: 'members.popout.notePlaceholder',
  loading: 'members.popout.noteLoading',
  saving: 'members.popout.noteSaving',
};

function findMember(members: readonly ServerMember[] | undefined, userId: string | undefined): ServerMember | null {
  return (userId && members?.find((member) => member.userId === userId)) || null;
}

const personKey = (request: MemberPopoutRequest | null) => (request ? `${request.serverId}:${request.userId}` : '');

export function MemberPopout() {
  const { t } = useI18n();
  const popout = useMemberPopoutStore((state) => state.popout);
  const closePopout = useMemberPopoutStore((state) => state.closePopout);
  const openProfile = useProfileModalStore((state) => state.openProfile);
  const members = useServerStore((state) => (popout ? state.members[popout.serverId] : undefined));
  const roles = useServerStore((state) => (popout ? state.roles[popout.serverId] : undefined)) ?? noRoles;
  const member = findMember(members, popout?.userId);
  const { editor, view } = useNoteEditor('members.popout.noteSaveFailed');
  const { size, cardRef, measure } = useMeasuredSize();
  const card = useRef<HTMLDivElement | null>(null);
  const holdCard = useCallback(
    (node: HTMLDivElement | null) => {
      card.current = node;
      cardRef(node);
    },
    [cardRef],
  );
  // Expanded for one person of one server: another opening collapses the list again.
  const [expandedFor, setExpandedFor] = useState('');
  const rolesExpanded = popout !== null && expandedFor === personKey(popout);

  // Before paint, so a new person never shows the previous person's note.
  useLayoutEffect(() => {
    editor.show(popout);
    if (!popout) return;
    userApi.getNote(popout.userId).then(
      (note) => editor.loaded(popout, note),
      () => editor.loaded(popout, null),
    );
  }, [editor, popout]);

  useLayoutEffect(measure, [measure, popout, view.draft, view.loading, rolesExpanded]);

  const closeAfterFlush = async () => {
    const request = useMemberPopoutStore.getState().popout;
    if (request) await editor.flush();
    // Someone opened for another person meanwhile stays open.
    if (useMemberPopoutStore.getState().popout === request) closePopout();
  };

  // Its body and note field scroll when long: only scrolling outside closes it.
  useFloatingDismiss(popout !== null, { surface: 'member-popout', ref: card, onDismiss: () => void closeAfterFlush(), closeOnScroll: 'outside' });

  if (!popout || !member) return null;

  const openFullProfile = async () => {
    await editor.flush();
    if (useMemberPopoutStore.getState().popout === popout) closePopout();
    openProfile({ userId: popout.userId, serverId: popout.serverId });
  };

  const name = labelText(getMemberDisplayName(member));
  const appearance = presenceAppearance(normalizePresence(member.status));
  const memberRoles = popoutRoles(member, roles);
  const shownRoles = rolesExpanded ? memberRoles : memberRoles.slice(0, memberPopoutRoleLimit);
  const position = placeMemberPopout(popout.anchorRect, size, { width: window.innerWidth, height: window.innerHeight });

  return createPortal(
    <div
      ref={holdCard}
      className="member-popout dock-shell"
      role="dialog"
      tabIndex={-1}
      aria-label={name}
      style={{ top: `${position.top}px`, left: `${position.left}px` }}
    >
      <div className="member-popout-banner" style={{ background: popoutBannerGradient(memberRoles[0]?.colorHex) }} />
      <button
        type="button"
        className="member-popout-avatar-button"
        aria-label={t('members.popout.fullProfile')}
        title={t('members.popout.fullProfile')}
        onClick={() => void openFullProfile()}
      >
        <span className="member-popout-avatar">
          {member.avatarUrl ? <img src={member.avatarUrl} alt={name} /> : avatarInitial(name)}
        </span>
        <span className="member-popout-status" style={{ background: appearance.color }} />
      </button>
      <div className="member-popout-body">
        <div className="member-popout-copy">
          <strong>
            <bdi>{name}</bdi>
          </strong>
          <span>
            @<Label text={member.username} kind="handle" />
          </span>
        </div>
        <div className="member-popout-meta">
          <span className="member-popout-meta-label">{t(appearance.labelKey)}</span>
          <span>{formatRelativeTime(member.joinedAt)}</span>
        </div>
        <section className="member-popout-section">
          <span className="member-popout-section-label">{t('members.popout.roles')}</span>
          {memberRoles.length === 0 ? (
            <p className="member-popout-empty">{t('members.popout.rolesEmpty')}</p>
          ) : (
            <div className="member-popout-roles">
              {shownRoles.map((role) => (
                <RoleChip key={role.id} role={role} className="member-popout-role-chip" dotClassName="member-popout-role-chip-dot" fallbackDot="#5c6578" />
              ))}
              {!rolesExpanded && memberRoles.length > memberPopoutRoleLimit ? (
                <button
                  type="button"
                  className="member-popout-role-more"
                  aria-label={t('members.popout.moreRoles')}
                  title={t('members.popout.moreRoles')}
                  onClick={() => setExpandedFor(personKey(popout))}
                >
                  <Plus size={14} strokeWidth={2.2} aria-hidden="true" />
                </button>
              ) : null}
            </div>
          )}
        </section>
        <NoteSection editor={editor} view={view} prefix="member-popout" className="member-popout-section" texts={noteTexts} />
      </div>
    </div>,
    document.body,
  );
}
