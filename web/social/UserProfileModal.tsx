// The full profile of a person. The workspace mounts it once; `openProfile`
// opens it and it closes itself, saving the note first.
import { MessageSquare, X } from 'lucide-react';
import { useLayoutEffect, useRef, useState } from 'react';
import { userApi } from '../core/api';
import { getApiErrorMessage, translate, useI18n } from '../core/i18n';
import type { Role, ServerMember, UserProfileSummary } from '../core/records';
import { useAuthStore } from '../core/session';
import {
  presenceAppearance,
  toast,
  usePresenceStore,
  useProfileModalStore,
  useRealtimeStore,
  useServerStore,
  type ProfileModalRequest,
} from '../core/stores';
import { avatarInitial, isolateText, labelText } from '../core/format';
import { Label } from '../core/ui/Label';
import { ModalFrame } from '../core/ui/ModalFrame';
import { NoteSection, type NoteTexts } from './NoteSection';
import { openProfileConversation } from './profileConversation';
import { RoleChip } from './RoleChip';
import { ProfileFriendsTab, ProfileServersTab } from './ProfileLists';
import {
  heroColor,
  nicknameChipText,
  profileBadges,
  profileDisplayName,
  profileHeroGradient,
  profilePresence,
  profileRoles,
} from './profileModel';
import { useNoteEditor } from './useNoteEditor';
import './memberProfile.css';

type ProfileTab = 'info' | 'servers' | 'friends';

const tabs: readonly ProfileTab[] = ['info', 'servers', 'friends'];
const noRoles: readonly Role[] = [];

const noteTexts: NoteTexts = {
  label: 'profile.section.note',
  hint: 'profile.section.noteVisibleOnlyToYou',
  placeholder: 'profile.section.notePlaceholder',
  loading: 'profile.section.noteLoading',
  saving: 'profile.section.noteSaving',
};

/** A value that belongs to one opening; a new request starts over. */
interface ForRequest<T> {
  request: ProfileModalRequest;
  value: T;
}

function findMember(members: readonly ServerMember[] | undefined, userId: string | undefined): ServerMember | null {
  return (userId && members?.find((member) => member.userId === userId)) || null;
}

export function UserProfileModal() {
  const { t } = useI18n();
  const profile = useProfileModalStore((state) => state.profile);
  const closeProfile = useProfileModalStore((state) => state.closeProfile);
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const preference = usePresenceStore((state) => state.preference);
  const hubStatus = useRealtimeStore((state) => state.status);
  const serverId = profile?.serverId ?? null;
  const members = useServerStore((state) => (serverId ? state.members[serverId] : undefined));
  const roles = useServerStore((state) => (serverId ? state.roles[serverId] : undefined)) ?? noRoles;
  const { editor, view } = useNoteEditor('profile.toast.noteSaveFailed');
  const [loaded, setLoaded] = useState<ForRequest<UserProfileSummary> | null>(null);
  const [tab, setTab] = useState<ForRequest<ProfileTab> | null>(null);
  const [openingMessage, setOpeningMessage] = useState(false);
  const opening = useRef(false);

  const summary = profile && loaded?.request === profile ? loaded.value : null;
  const profileLoading = profile !== null && summary === null;
  const activeTab = profile && tab?.request === profile ? tab.value : 'info';

  useLayoutEffect(() => {
    editor.show(profile);
    if (!profile) return;
    // Both answers are applied together, and only to the opening they were asked for.
    void Promise.allSettled([userApi.getProfileSummary(profile.userId), userApi.getNote(profile.userId)]).then(([person, note]) => {
      if (useProfileModalStore.getState().profile !== profile) return;
      if (person.status === 'rejected') {
        toast.error(translate('profile.toast.loadFailed'));
        useProfileModalStore.getState().closeProfile();
        return;
      }
      setLoaded({ request: profile, value: person.value });
      editor.loaded(profile, note.status === 'fulfilled' ? note.value : null);
    });
  }, [editor, profile]);

  const closeAfterFlush = async () => {
    const request = useProfileModalStore.getState().profile;
    if (request) await editor.flush();
    // A profile opened for someone else meanwhile stays open.
    if (useProfileModalStore.getState().profile === request) closeProfile();
  };

  if (!profile) return null;

  const member = findMember(members, profile.userId);
  const memberRoles = profileRoles(member, roles);
  const displayName = labelText(profileDisplayName(member, summary));
  const appearance = presenceAppearance(profilePresence(summary, hubStatus, preference));
  const presenceLabel = t(appearance.labelKey);
  const isSelf = summary ? summary.isCurrentUser : profile.userId === currentUserId;
  const canMessage = summary !== null && !summary.isCurrentUser && !summary.isBot;
  const nickname = nicknameChipText(member, summary);
  const title = profileLoading ? t('profile.modal.loadingTitle') : displayName || labelText(summary?.username, 'handle') || t('profile.modal.userFallback');
  const avatarName = displayName || labelText(summary?.username, 'handle');

  const openMessage = async () => {
    if (!summary || !canMessage || opening.current) return;
    opening.current = true;
    setOpeningMessage(true);
    try {
      const conversationId = await openProfileConversation(summary);
      setLoaded((previous) =>
        previous?.request === profile ? { request: profile, value: { ...previous.value, directConversationId: conversationId } } : previous,
      );
      void closeAfterFlush();
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'social.directMessageOpenFailed'));
    } finally {
      opening.current = false;
      setOpeningMessage(false);
    }
  };

  const tabLabels: Record<ProfileTab, string> = {
    info: t('profile.tab.info'),
    servers: t(isSelf ? 'profile.tab.servers' : 'profile.tab.mutualServers'),
    friends: t(isSelf ? 'profile.tab.friends' : 'profile.tab.mutualFriends'),
  };

  return (
    <ModalFrame surface="member-profile" backdropClassName="user-profile-backdrop" className="user-profile-shell" labelledBy="user-profile-title" onClose={() => void closeAfterFlush()}>
      <div className="user-profile-hero" style={{ background: profileHeroGradient(heroColor(memberRoles)) }}>
        <div className="user-profile-hero-actions">
          {canMessage ? (
            <button
              type="button"
              className="primary-button-inline user-profile-message-button"
              disabled={openingMessage}
              onClick={() => void openMessage()}
            >
              <MessageSquare size={16} strokeWidth={2.1} aria-hidden="true" />
              {t(openingMessage ? 'profile.modal.messageOpening' : 'profile.modal.message')}
            </button>
          ) : null}
          <button
            type="button"
            className="icon-button user-profile-close-button"
            aria-label={t('profile.modal.closeAria')}
            title={t('common.close')}
            onClick={() => void closeAfterFlush()}
          >
            <X size={16} strokeWidth={2.2} aria-hidden="true" />
          </button>
        </div>
      </div>
      <div className="user-profile-body">
        <div className="user-profile-header">
          <span className="user-profile-avatar">
            {summary?.avatarUrl ? <img src={summary.avatarUrl} alt={avatarName} /> : avatarInitial(avatarName || '?')}
            <span className="user-profile-status" style={{ background: appearance.color }} />
          </span>
          <div className="user-profile-copy">
            <div className="user-profile-name-row">
              <h2 id="user-profile-title">
                <bdi>{title}</bdi>
              </h2>
              {summary?.isBot ? <span className="member-bot-badge">{t('common.botBadge')}</span> : null}
            </div>
            {summary ? (
              <span className="user-profile-handle">
                @<Label text={summary.username} kind="handle" />
              </span>
            ) : null}
            {nickname ? <span className="user-profile-nickname-chip">{t('profile.modal.nicknameInServer', { value: isolateText(nickname) })}</span> : null}
            <div className="user-profile-badge-row">
              {profileLoading ? (
                <span className="user-profile-empty">{t('profile.modal.loadingBadges')}</span>
              ) : (
                profileBadges(summary, member, presenceLabel).map((badge) => (
                  <span key={badge} className="user-profile-badge">
                    {badge}
                  </span>
                ))
              )}
            </div>
          </div>
        </div>
        <div className="user-profile-tab-row" role="tablist">
          {tabs.map((entry) => (
            <button
              key={entry}
              type="button"
              role="tab"
              aria-selected={activeTab === entry}
              className={activeTab === entry ? 'user-profile-tab is-active' : 'user-profile-tab'}
              onClick={() => setTab({ request: profile, value: entry })}
            >
              {tabLabels[entry]}
            </button>
          ))}
        </div>
        <div className="user-profile-tab-panel" role="tabpanel" aria-label={tabLabels[activeTab]}>
          {activeTab === 'info' ? (
            <div className="user-profile-section-stack">
              {memberRoles.length > 0 ? (
                <section className="user-profile-section-card">
                  <span className="user-profile-section-label">{t('profile.section.serverRoles')}</span>
                  <div className="user-profile-role-grid">
                    {memberRoles.map((role) => (
                      <RoleChip key={role.id} role={role} className="user-profile-role-chip" dotClassName="user-profile-role-dot" fallbackDot="#64748b" />
                    ))}
                  </div>
                </section>
              ) : null}
              <NoteSection editor={editor} view={view} prefix="user-profile" className="user-profile-section-card" texts={noteTexts} />
            </div>
          ) : activeTab === 'servers' ? (
            <ProfileServersTab summary={summary} isSelf={isSelf} />
          ) : (
            <ProfileFriendsTab summary={summary} isSelf={isSelf} />
          )}
        </div>
      </div>
    </ModalFrame>
  );
}
