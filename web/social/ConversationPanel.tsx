// The centre of the friends workspace: the open direct or group conversation,
// or a draft with a person the user has not written to yet (the first message
// creates the direct conversation).
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { ReportMessageModal, sendConversationTyping, sendReport, TypingIndicator, useLinkPreview, useTypingSignal, useUnconfirmedSend } from '../chat';
import { conversationApi } from '../core/api';
import { avatarInitial, labelText, labelSource } from '../core/format';
import { useI18n } from '../core/i18n';
import { Label } from '../core/ui/Label';
import type { FriendsOverview, User, VoiceParticipant } from '../core/records';
import { useComposerDraftStore, conversationDraftPlace } from '../chat/composer/draftStore';
import { useConversationStore, useRealtimeStore, useVoiceStore } from '../core/stores';
import { sharedServerLabel, type DirectContact } from './contacts';
import { conversationHeaderSubtitle, conversationHeaderTitle, otherMember } from './conversationTitles';
import { ConversationMemberPicker } from './ConversationMemberPicker';
import { ConversationRenameModal } from './ConversationRenameModal';
import { joinConversationCall, leaveConversationCall, startConversationCall } from './conversation/conversationCalls';
import { conversationTexts } from './conversation/conversationTexts';
import { ConversationComposer } from './conversation/ConversationComposer';
import { ConversationHeader } from './conversation/ConversationHeader';
import { ConversationMessageBody } from './conversation/ConversationMessageBody';
import { useConversationHistory } from './conversation/useConversationHistory';
import { useConversationSend } from './conversation/useConversationSend';
import { useMemberFlows } from './conversation/useMemberFlows';
import './conversation/conversation.css';
import './social.css';

export interface ConversationPanelProps {
  currentUser: User | null;
  selectedConversationId: string | null;
  selectedDraftContact: DirectContact | null;
  availableFriends: DirectContact[];
  onRefreshOverview: () => Promise<FriendsOverview | void>;
  onJoinInvite: (code: string) => Promise<void>;
  onSelectConversation: (conversationId: string) => void;
}

const noParticipants: VoiceParticipant[] = [];
const noTyping: unknown[] = [];

/** Where the unsent text of a conversation, or of a draft, is kept. */
const draftPlaceOf = (conversationId: string | null, draft: DirectContact | null) =>
  conversationId ? conversationDraftPlace(conversationId) : draft ? `draft:${draft.userId}` : null;

export function ConversationPanel(props: ConversationPanelProps) {
  const { t } = useI18n();
  const { currentUser, selectedConversationId, selectedDraftContact: draft } = props;
  const summary = useConversationStore((state) => (selectedConversationId ? (state.summaries[selectedConversationId] ?? null) : null));
  const conversationId = summary?.id ?? selectedConversationId ?? draft?.directConversationId ?? null;
  const empty = !draft && !selectedConversationId;

  const history = useConversationHistory(empty ? null : conversationId);
  const typingCount = useRealtimeStore((state) => (conversationId ? (state.typing[conversationId] ?? noTyping) : noTyping).length);
  const inThisCall = useVoiceStore((state) => state.activeScope === 'conversation' && !!conversationId && state.activeConversationId === conversationId);
  const participants = useVoiceStore((state) => {
    if (!conversationId) return noParticipants;
    if (state.activeScope === 'conversation' && state.activeConversationId === conversationId) return state.participants;
    return state.conversationParticipants[conversationId] ?? noParticipants;
  });
  const connecting = useVoiceStore((state) => state.connecting);

  // The composer text, kept per place so a switch away and back finds it.
  const place = draftPlaceOf(conversationId, draft);
  const text = useComposerDraftStore((state) => (place ? (state.drafts[place] ?? '') : ''));
  const placeRef = useRef(place);
  useLayoutEffect(() => {
    placeRef.current = place;
  }, [place]);
  const setText = useCallback((value: string) => {
    if (placeRef.current) useComposerDraftStore.getState().draftChanged(placeRef.current, value);
  }, []);
  const idRef = useRef(conversationId);
  useLayoutEffect(() => {
    idRef.current = conversationId;
  }, [conversationId]);
  const linkPreview = useLinkPreview(text);
  const unconfirmedSend = useUnconfirmedSend(place ?? '', text, setText);
  const typing = useTypingSignal(() => (idRef.current ? sendConversationTyping(idRef.current) : Promise.resolve()));

  const sender = useConversationSend({
    conversationId,
    draftContact: draft,
    canSend: !!currentUser,
    onSelectConversation: props.onSelectConversation,
    onRefreshOverview: props.onRefreshOverview,
    restoreText: (value) => {
      const target = placeRef.current;
      if (target && !useComposerDraftStore.getState().drafts[target]) useComposerDraftStore.getState().draftChanged(target, value);
    },
  });
  const flows = useMemberFlows(summary, props.onSelectConversation);

  const [reportTarget, setReportTarget] = useState<string | null>(null);
  const [reporting, setReporting] = useState(false);

  if (empty) {
    return (
      <section className="center-panel abyss-panel friends-chat-panel conversation-center-panel">
        <header className="center-panel-header friends-chat-toolbar">
          <div className="friends-chat-copy">
            <span className="section-kicker">{t('social.conversationCenter.kicker')}</span>
            <h2 className="center-panel-title">{t('social.conversationCenter.title')}</h2>
            <p className="center-panel-subtitle">{t('social.conversationCenter.subtitle')}</p>
          </div>
        </header>
        <div className="friends-chat-empty">
          <div className="message-empty-card">
            <span className="section-kicker">{t('social.conversationCenter.emptyKicker')}</span>
            <strong>{t('social.conversationCenter.emptyTitle')}</strong>
            <p>{t('social.conversationCenter.emptyBody')}</p>
          </div>
        </div>
      </section>
    );
  }

  const userId = currentUser?.id ?? null;
  const isGroup = summary?.type === 'group';
  const other = summary?.type === 'direct' ? otherMember(summary, userId) : null;
  const title = conversationHeaderTitle(t, summary, userId, draft);
  const subtitle = conversationHeaderSubtitle(t, summary, draft, other);
  const texts = conversationTexts(t, summary, other, draft, title);
  const owner = !!summary?.members.some((member) => member.userId === userId && member.isOwner);
  const memberIds = new Set(summary?.members.map((member) => member.userId) ?? []);
  const candidates = summary ? props.availableFriends.filter((friend) => !memberIds.has(friend.userId)) : props.availableFriends;
  const avatarUrl = draft?.avatarUrl ?? other?.avatarUrl ?? null;
  const avatar = isGroup ? 'GR' : avatarUrl ? <img src={avatarUrl} alt={labelText(title)} /> : avatarInitial(title);

  const send = () => {
    const value = text;
    if (!value.trim() || !currentUser || sender.sending) return;
    if (placeRef.current) useComposerDraftStore.getState().draftSent(placeRef.current);
    void sender.send(value, { preview: linkPreview.preview, dismissed: linkPreview.isSuppressed });
  };
  const changeText = (value: string) => {
    setText(value);
    if (conversationId) typing.changed(value);
  };

  const submitReport = async (reason: string | null) => {
    if (!reportTarget || !conversationId || reporting) return;
    setReporting(true);
    try {
      const target = reportTarget;
      if (await sendReport(() => conversationApi.reportMessage(conversationId, target, { reason }))) setReportTarget(null);
    } finally {
      setReporting(false);
    }
  };

  return (
    <section className="center-panel abyss-panel friends-chat-panel conversation-center-panel">
      <ConversationHeader
        summary={summary}
        conversationId={conversationId}
        avatar={avatar}
        title={title}
        subtitle={subtitle}
        participantCount={participants.length}
        inThisCall={inThisCall}
        connecting={connecting}
        canAddPeople={!!summary && (summary.type === 'direct' || owner) && candidates.length > 0}
        canRename={isGroup && owner}
        onCall={() => conversationId && void startConversationCall(conversationId, isGroup)}
        onJoin={() => conversationId && void joinConversationCall(conversationId)}
        onLeave={() => void leaveConversationCall()}
        onAddPeople={() => flows.setPickerOpen(true)}
        onRename={() => flows.setRenameOpen(true)}
      />
      <div className="friends-chat-summary">
        <p>{texts.summary}</p>
        <div className="friend-system-note is-privacy">
          <span className="friend-system-note-label">{t('social.conversationCenter.safeChatLabel')}</span>
          <span>{t('social.conversationCenter.safeChatBody')}</span>
        </div>
        <div className="friend-shared-pill-row">
          {summary && summary.members.length > 0
            ? summary.members.map((member) => (
                <span key={member.userId} className="friend-shared-pill">
                  <Label text={member.displayName} />
                  {member.isOwner ? t('social.conversationCenter.ownerSuffix') : ''}
                </span>
              ))
            : draft && !summary
              ? <bdi className="friend-shared-pill">{sharedServerLabel(draft.sharedServers)}</bdi>
              : null}
        </div>
        {conversationId ? (
          <div className="conversation-voice-summary">
            {participants.length > 0 ? (
              participants.map((participant) => (
                <span key={participant.userId} className="conversation-voice-pill">
                  <Label text={participant.displayName} />
                  {participant.isMuted ? t('social.conversationCenter.mutedSuffix') : ''}
                </span>
              ))
            ) : (
              <span className="conversation-voice-empty">{t('social.conversationCenter.noActiveVoice')}</span>
            )}
          </div>
        ) : null}
      </div>
      <div className="message-stream-frame friends-chat-stream">
        <ConversationMessageBody
          conversationId={conversationId}
          currentUserId={userId}
          messages={history.messages}
          hasMore={history.hasMore}
          loading={history.loading}
          lead={
            <>
              <span className="friends-chat-lead-avatar">{avatar}</span>
              <div className="friends-chat-lead-copy">
                <strong>
                  <bdi>{title}</bdi>
                </strong>
                <span>
                  <bdi>{texts.leadLabel}</bdi>
                </span>
                <p>{texts.lead}</p>
              </div>
            </>
          }
          onLoadOlder={() => void history.loadOlder()}
          onReport={setReportTarget}
          onJoinInvite={props.onJoinInvite}
        />
        {conversationId && typingCount > 0 ? <TypingIndicator channelId={conversationId} /> : null}
      </div>
      <ConversationComposer
        value={text}
        placeholder={texts.placeholder}
        sending={sender.sending}
        unconfirmed={unconfirmedSend.unconfirmed}
        notSent={unconfirmedSend.notSent}
        linkPreview={linkPreview}
        onChange={changeText}
        onSend={send}
      />

      {flows.pickerOpen && summary ? (
        <ConversationMemberPicker
          title={t(isGroup ? 'social.conversationCenter.modal.groupAddMembersTitle' : 'social.conversationCenter.modal.directToGroupTitle')}
          description={t(isGroup ? 'social.conversationCenter.modal.groupAddMembersDescription' : 'social.conversationCenter.modal.directToGroupDescription')}
          confirmLabel={t(isGroup ? 'social.conversationCenter.modal.groupAddMembersConfirm' : 'social.conversationCenter.modal.directToGroupConfirm')}
          contacts={candidates}
          initialName={isGroup ? labelSource(summary.name) : ''}
          submitting={flows.adding}
          onClose={() => flows.setPickerOpen(false)}
          onSubmit={flows.addMembers}
        />
      ) : null}
      {flows.renameOpen && isGroup ? (
        <ConversationRenameModal
          initialName={labelSource(summary.name)}
          submitting={flows.renaming}
          onClose={() => flows.setRenameOpen(false)}
          onSubmit={flows.rename}
        />
      ) : null}
      {reportTarget ? (
        <ReportMessageModal submitting={reporting} onClose={() => (reporting ? undefined : setReportTarget(null))} onSubmit={submitReport} />
      ) : null}
    </section>
  );
}
