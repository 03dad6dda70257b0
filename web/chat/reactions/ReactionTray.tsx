// The reactions under a message: one pill per reaction that toggles the
// user's own, the picker, and the dialog of who reacted. Own changes show at
// once and are reconciled with the service's answer and the hub's events.
import { Ellipsis, SmilePlus } from 'lucide-react';
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from 'react';
import { messageApi } from '../../core/api';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import type { CustomEmoji, MessageReaction, MessageReactionDetails, ReactionCustomEmoji, ReactionKey } from '../../core/records';
import { toast } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { detailsKeyOf, reactionIdOf, reactionKeyId, reactionLabel, requestKeyOf, visibleReactions } from './optimisticReaction';
import { beginReactionChange, failReactionChange, settleReactionChange } from './pendingReactions';
import { ReactionDetailsModal } from './ReactionDetailsModal';
import { ReactionPicker } from './ReactionPicker';
import {
  answeredList,
  changeOwnReaction,
  clearReactions,
  fetchCustomEmojis,
  fetchReactionDetails,
  writeReactions,
  type CustomEmojiSource,
  type ReactionScope,
} from './reactionScope';
import './reactions.css';

/** The most pills a message shows; the rest are counted. */
const shownReactionLimit = 20;


export interface ReactionTrayHandle {
  openPicker: () => void;
  closePicker: () => void;
}

interface ReactionTrayProps {
  scope: ReactionScope;
  messageId: string;
  reactions: MessageReaction[];
  /** Adding a reaction. */
  canReact: boolean;
  /** Taking back one's own: it needs no right to add, only the place's history. */
  canRemoveOwn: boolean;
  canManageReactions?: boolean;
  customEmojiSource?: CustomEmojiSource | null;
  showInlineAddButtonWhenEmpty?: boolean;
  ref?: Ref<ReactionTrayHandle>;
}

const emojiRecordOf = (emoji: CustomEmoji): ReactionCustomEmoji => ({ id: emoji.id, name: emoji.name, imageUrl: emoji.imageUrl });

/**
 * The custom emojis of the picker: asked for on an opening of the picker while
 * the source's list is empty, so a list that came back empty is asked again
 * at the next opening and a filled one never.
 */
function useCustomEmojis(source: CustomEmojiSource | null, pickerOpen: boolean, opening: number) {
  const sourceKey = source ? (source.kind === 'server' ? `server:${source.serverId}` : 'global') : null;
  const [answer, setAnswer] = useState<{ sourceKey: string; opening: number; emojis: CustomEmoji[] } | null>(null);
  const emojis = answer && answer.sourceKey === sourceKey ? answer.emojis : [];
  const wanted = pickerOpen && source !== null && emojis.length === 0;
  const answered = answer !== null && answer.sourceKey === sourceKey && answer.opening === opening;
  useEffect(() => {
    if (!wanted || answered || !source || !sourceKey) return;
    let current = true;
    const settle = (list: CustomEmoji[]) => {
      if (current) setAnswer({ sourceKey, opening, emojis: list });
    };
    fetchCustomEmojis(source).then((list) => settle(Array.isArray(list) ? list : []), () => settle([]));
    // A request still running when the picker closes or the source changes is dropped.
    return () => {
      current = false;
    };
    // The source is compared by its key: a new object for the same place asks nothing again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wanted, answered, sourceKey, opening]);
  return { emojis, loading: wanted && !answered };
}

export function ReactionTray({
  scope,
  messageId,
  reactions,
  canReact,
  canRemoveOwn,
  canManageReactions = false,
  customEmojiSource = null,
  showInlineAddButtonWhenEmpty = true,
  ref,
}: ReactionTrayProps) {
  const { t } = useI18n();
  const [pickerOpen, setPickerOpenState] = useState(false);
  const [opening, setOpening] = useState(0);
  const setPickerOpen = useCallback((open: boolean) => {
    setPickerOpenState(open);
    if (open) setOpening((count) => count + 1);
  }, []);
  const [inFlight, setInFlight] = useState<ReadonlySet<string>>(new Set());
  const inFlightNow = useRef(new Set<string>());
  const [selected, setSelected] = useState<MessageReaction | null>(null);
  const [details, setDetails] = useState<MessageReactionDetails[] | null>(null);
  const [detailsLoading, setDetailsLoading] = useState(false);
  const [detailsError, setDetailsError] = useState<string | null>(null);
  const detailsRequest = useRef(0);
  const shell = useRef<HTMLDivElement | null>(null);
  const custom = useCustomEmojis(customEmojiSource, pickerOpen, opening);

  useImperativeHandle(ref, () => ({ openPicker: () => setPickerOpen(true), closePicker: () => setPickerOpen(false) }), [setPickerOpen]);

  const visible = visibleReactions(reactions);
  // However many reactions a message carries, a row of pills shows the first ones and a count of the rest.
  const shown = visible.slice(0, shownReactionLimit);
  const rest = visible.length - shown.length;
  const manage = scope.kind === 'channel' && canManageReactions;

  const markInFlight = (id: string, on: boolean) => {
    if (on) inFlightNow.current.add(id);
    else inFlightNow.current.delete(id);
    setInFlight(new Set(inFlightNow.current));
  };

  /** Adds or takes back the user's reaction; false when the service refused. */
  const applyReaction = async (key: ReactionKey, remove = false, emoji: ReactionCustomEmoji | null = null): Promise<boolean> => {
    const id = reactionKeyId(key);
    if (!id || inFlightNow.current.has(id)) return false;
    markInFlight(id, true);
    const token = beginReactionChange(scope, messageId, key, remove, emoji);
    try {
      const answer = await changeOwnReaction(scope, messageId, key, remove);
      settleReactionChange(scope, messageId, token, answeredList(answer));
      return true;
    } catch (error) {
      failReactionChange(scope, messageId, token);
      toast.error(getApiErrorMessage(error, 'chat.reactionApplyFailed'));
      return false;
    } finally {
      markInFlight(id, false);
    }
  };

  // A pill adds the user's reaction or takes it back, each under its own right.
  const mayToggle = (reaction: MessageReaction) => (reaction.reactedByCurrentUser ? canRemoveOwn : canReact);

  const clickPill = (reaction: MessageReaction) => {
    if (!mayToggle(reaction)) return;
    const key = requestKeyOf(reaction);
    if (key) void applyReaction(key, reaction.reactedByCurrentUser, reaction.kind === 'custom' ? reaction.customEmoji : null);
  };

  const pickUnicode = (emoji: string) => {
    if (!canReact) return;
    const reacted = visible.some((entry) => entry.kind === 'unicode' && entry.unicodeEmoji === emoji && entry.reactedByCurrentUser);
    void applyReaction({ unicodeEmoji: emoji }, reacted);
    setPickerOpen(false);
  };

  const pickCustom = (emoji: CustomEmoji) => {
    if (!canReact) return;
    const reacted = visible.some((entry) => entry.kind === 'custom' && entry.customEmoji?.id === emoji.id && entry.reactedByCurrentUser);
    void applyReaction({ customEmojiId: emoji.id }, reacted, emojiRecordOf(emoji));
    setPickerOpen(false);
  };

  const loadDetails = useCallback(
    async (reaction: MessageReaction) => {
      const request = ++detailsRequest.current;
      setDetailsLoading(true);
      setDetailsError(null);
      try {
        const answer = await fetchReactionDetails(scope, messageId, detailsKeyOf(reaction));
        if (request === detailsRequest.current) setDetails(Array.isArray(answer?.reactions) ? answer.reactions : []);
      } catch (error) {
        if (request !== detailsRequest.current) return;
        setDetailsError(getApiErrorMessage(error, 'chat.reactionUsersLoadFailed'));
        setDetails(null);
      } finally {
        if (request === detailsRequest.current) setDetailsLoading(false);
      }
    },
    [scope, messageId],
  );

  const openDetails = (reaction: MessageReaction) => {
    setSelected(reaction);
    setDetails(null);
    void loadDetails(reaction);
  };

  const closeDetails = () => {
    detailsRequest.current += 1;
    setSelected(null);
    setDetails(null);
    setDetailsError(null);
    setDetailsLoading(false);
  };

  const removeOwn = async (key: ReactionKey) => {
    await applyReaction(key, true);
    if (selected) void loadDetails(selected);
  };

  // The own row takes back the user's reaction as the dialog's own button
  // does: removing "another user's" reaction needs the right to manage them.
  const removeUser = async (userId: string, key: ReactionKey) => {
    const own = details?.some((entry) => entry.users.some((user) => user.userId === userId && user.isCurrentUser));
    if (own) return removeOwn(key);
    if (scope.kind !== 'channel') return;
    try {
      const answer = await messageApi.removeUserReaction(scope.channelId, messageId, userId, key);
      const list = answeredList(answer);
      if (list) writeReactions(scope, messageId, list);
      if (selected) void loadDetails(selected);
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'chat.reactionRemoveFailed'));
    }
  };

  const clearAll = async () => {
    try {
      await clearReactions(scope, messageId);
      writeReactions(scope, messageId, []);
      closeDetails();
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'chat.reactionsClearFailed'));
    }
  };

  const showAdd = canReact && (showInlineAddButtonWhenEmpty || visible.length > 0);
  const selectedNow = selected
    ? (visible.find((entry) => entry.key === selected.key) ?? { ...selected, count: 0, reactedByCurrentUser: false })
    : null;
  // Mounted only while shown: every row has a tray, and a closed picker and
  // dialog mounted in each new row cost more than the row itself.
  const overlays = (
    <>
      {pickerOpen ? (
        <ReactionPicker
          open
          anchor={shell}
          allowCustomEmoji={customEmojiSource !== null}
          customEmojis={custom.emojis}
          loadingCustomEmojis={custom.loading}
          onPickUnicode={pickUnicode}
          onPickCustom={pickCustom}
          onClose={() => setPickerOpen(false)}
        />
      ) : null}
      {selected !== null ? (
        <ReactionDetailsModal
          open
          title={selectedNow ? reactionLabel(selectedNow) : t('chat.reactionDetails.defaultTitle')}
          subtitle={selectedNow ? t('chat.reaction.count', { count: selectedNow.count }) : t('chat.reactionDetails.defaultSubtitle')}
          reaction={selectedNow}
          details={details}
          loading={detailsLoading}
          error={detailsError}
          canRemoveOwn={canRemoveOwn}
          canManageReactions={manage}
          canClearAll={manage}
          onClose={closeDetails}
          onRemoveOwnReaction={(key) => void removeOwn(key)}
          onRemoveUserReaction={(userId, key) => void removeUser(userId, key)}
          onClearAllReactions={() => void clearAll()}
        />
      ) : null}
    </>
  );

  if (visible.length === 0 && !showAdd) return (
      <div ref={shell} className="message-reaction-tray-shell is-anchor-only">
        {overlays}
      </div>
    );
  return (
    <div ref={shell} className="message-reaction-tray-shell">
      <div className={`message-reaction-tray${pickerOpen ? ' is-open' : ''}`}>
        {shown.map((reaction) => {
          const label = reactionLabel(reaction);
          const id = reactionIdOf(reaction);
          return (
            <div key={reaction.key} className={`message-reaction-pill-shell${reaction.reactedByCurrentUser ? ' is-current-user' : ''}`}>
              <button
                type="button"
                className={`message-reaction-pill${reaction.reactedByCurrentUser ? ' is-current-user' : ''}`}
                disabled={!mayToggle(reaction) || (id !== null && inFlight.has(id))}
                title={label}
                aria-label={t('chat.reactionPill.label', { emoji: label, count: reaction.count })}
                aria-pressed={reaction.reactedByCurrentUser}
                onClick={() => clickPill(reaction)}
              >
                {reaction.kind === 'custom' && reaction.customEmoji ? (
                  <span className="message-reaction-pill-icon is-custom" aria-hidden="true">
                    <img src={reaction.customEmoji.imageUrl} alt="" />
                  </span>
                ) : (
                  <span className="message-reaction-pill-icon" aria-hidden="true">
                    <Label text={reaction.unicodeEmoji} />
                  </span>
                )}
                <span className="message-reaction-pill-count">{reaction.count}</span>
              </button>
              <button
                type="button"
                className="message-reaction-pill-details"
                aria-label={t('chat.reactionPill.details', { emoji: label })}
                title={t('chat.reactionPill.detailsTitle')}
                onClick={() => openDetails(reaction)}
              >
                <Ellipsis size={12} aria-hidden="true" />
              </button>
            </div>
          );
        })}
        {rest > 0 ? (
          <span className="message-reaction-rest" role="note" aria-label={t('chat.reactionPill.rest', { count: rest })}>
            +{rest}
          </span>
        ) : null}
        {showAdd ? (
          <button
            type="button"
            className="message-reaction-add-button"
            aria-label={t('chat.reactionPill.add')}
            title={t('chat.reactionPill.add')}
            disabled={!canReact}
            onClick={() => setPickerOpen(!pickerOpen)}
          >
            <SmilePlus size={14} aria-hidden="true" />
          </button>
        ) : null}
      </div>
      {overlays}
    </div>
  );
}
