// The input box at the foot of a text channel: drafts kept per channel,
// mentions, replies, slash commands, waiting files, typing signals and sending.
// A sent message is not added here: it arrives through the hub like any other.
import { Plus } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { messageApi, type ChannelMessageBody } from '../../core/api';
import { isolateText, labelSource, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { Role, ServerMember, SlashCommand, UserLabel } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { toast, useChannelMessageStore, useServerStore } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { ComposerAttachmentChips } from '../attachments/ComposerAttachmentChips';
import { AttachmentUploadError, uploadAttachments } from '../attachments/uploadAttachments';
import { showNewestAfterOwnSend } from '../list/historyLoader';
import type { ComposerAttachment } from '../attachments/useComposerAttachments';
import { MentionPopover, useMentionComposer } from '../mentions';
import { useLinkPreview } from '../message/useLinkPreview';
import { ComposerLinkPreview } from './ComposerLinkPreview';
import { sendTyping } from '../realtime';
import { channelDraftPlace, storedDraft, useComposerDraftStore } from './draftStore';
import { sendAnswered, sendFailed } from './unconfirmedSends';
import { useUnconfirmedSend } from './useUnconfirmedSend';
import { replyBarText, replyPreviewText } from './replyPreview';
import { findSlashCommandQuery, formatCommandSyntax, insertCommand, parseSlashCommand, slashSuggestions } from './slashCommands';
import { SlashCommandPopover } from './SlashCommandPopover';
import { useTypingSignal } from './useTypingSignal';
import './composer.css';

interface MessageComposerProps {
  channelId: string;
  channelName: UserLabel;
  attachments: ComposerAttachment[];
  onFilesAdded: (files: FileList | File[]) => void;
  onAttachmentRemove: (id: string) => void;
  onAttachmentClear: () => void;
  onAttachmentPatch: (id: string, changes: Partial<ComposerAttachment>) => void;
  canAddMoreAttachments: boolean;
  hasAttachments: boolean;
  /** The channel lets the user send; without it the composer is shown disabled and says why. */
  canSend?: boolean;
}

const noMembers: ServerMember[] = [];
const noRoles: Role[] = [];
const noCommands: SlashCommand[] = [];
const maxInputHeightPx = 180;

/** One composer per channel: another channel gets a fresh one with its own draft. */
export function MessageComposer(props: MessageComposerProps) {
  return <ChannelComposer key={props.channelId} {...props} />;
}

function ChannelComposer({
  channelId,
  channelName,
  attachments,
  onFilesAdded,
  onAttachmentRemove,
  onAttachmentClear,
  onAttachmentPatch,
  canAddMoreAttachments,
  hasAttachments,
  canSend: allowed = true,
}: MessageComposerProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const members = useServerStore((state) => (state.activeServerId ? (state.members[state.activeServerId] ?? noMembers) : noMembers));
  const roles = useServerStore((state) => (state.activeServerId ? (state.roles[state.activeServerId] ?? noRoles) : noRoles));
  const commands = useServerStore((state) => (state.activeServerId ? (state.commands[state.activeServerId] ?? noCommands) : noCommands));
  const replyTarget = useChannelMessageStore((state) => state.replyTargets[channelId] ?? null);

  const place = channelDraftPlace(channelId);
  const [initialDraft] = useState(() => storedDraft(place));
  const composer = useMentionComposer({ initialContent: initialDraft, members, roles, currentUserId: userId });
  const { textareaRef, resetComposer, encodedValue } = composer;

  const [sending, setSending] = useState(0);
  const sendingCount = useRef(0);
  const mounted = useRef(true);
  const composing = useRef(false);
  const fileInput = useRef<HTMLInputElement | null>(null);
  const [slashIndex, setSlashIndex] = useState(0);
  const [pickedCommandId, setPickedCommandId] = useState<string | null>(null);
  const typing = useTypingSignal(() => sendTyping(channelId));
  const busy = sending > 0;
  // A channel that refuses sending holds every control still, as a send in progress does.
  const locked = busy || !allowed;
  const unconfirmedSend = useUnconfirmedSend(place, encodedValue, resetComposer);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    useComposerDraftStore.getState().draftChanged(place, encodedValue);
  }, [place, encodedValue]);

  // Leaving the channel drops its reply target.
  useEffect(() => () => useChannelMessageStore.getState().clearReplyTarget(channelId), [channelId]);

  const replyId = replyTarget?.id ?? null;
  useEffect(() => {
    if (replyId) textareaRef.current?.focus();
  }, [replyId, textareaRef]);

  // The box grows with its lines up to a limit, then scrolls. Text typed at
  // the end can only make it taller: its height is read once, and set only
  // when it grew (setting it to "auto" first cost the page a second layout
  // for every key press).
  const measuredValue = useRef<string | null>(null);
  useLayoutEffect(() => {
    const element = textareaRef.current;
    if (!element) return;
    const previous = measuredValue.current;
    measuredValue.current = composer.value;
    if (previous !== null && composer.value.startsWith(previous)) {
      const height = Math.min(element.scrollHeight, maxInputHeightPx);
      if (height > element.clientHeight) element.style.height = `${height}px`;
      return;
    }
    element.style.height = 'auto';
    element.style.height = `${Math.min(element.scrollHeight, maxInputHeightPx)}px`;
  }, [composer.value, textareaRef]);

  const display = composer.value;
  const isSlash = display.trimStart().startsWith('/');
  const parsed = parseSlashCommand(display);
  const linkPreview = useLinkPreview(display, { disabled: isSlash });
  const slashQuery = findSlashCommandQuery(display, composer.selectionStart);
  const suggestions = slashQuery ? slashSuggestions(commands, slashQuery.query) : noCommands;
  const activeSlash = suggestions.length === 0 ? 0 : Math.min(slashIndex, suggestions.length - 1);
  const sameName = parsed ? commands.filter((command) => command.name === parsed.name) : noCommands;
  const picked = pickedCommandId ? (commands.find((command) => command.id === pickedCommandId) ?? null) : null;
  if (pickedCommandId && (!parsed || !picked || picked.name !== parsed.name)) setPickedCommandId(null);
  const resolved = !parsed ? null : picked && picked.name === parsed.name ? picked : sameName.length === 1 ? sameName[0]! : null;

  const focusSoon = useCallback(() => {
    requestAnimationFrame(() => textareaRef.current?.focus());
  }, [textareaRef]);

  const pickCommand = (command: SlashCommand) => {
    if (!slashQuery) return;
    const next = insertCommand(display, slashQuery, labelSource(command.name));
    setPickedCommandId(command.id);
    setSlashIndex(0);
    composer.setDraftValue(next.value, next.caret);
  };

  const send = async () => {
    const text = composer.value.trim();
    const encoded = encodedValue.trim();
    if (!allowed || (text === '' && attachments.length === 0) || sendingCount.current > 0) return;
    if (isSlash && sameName.length > 1 && !resolved) {
      toast.error(t('chat.command.ambiguous'));
      return;
    }
    if (isSlash && resolved && (attachments.length > 0 || replyTarget)) {
      toast.error(t('chat.command.attachmentsUnsupported'));
      return;
    }
    // Taken now: the draft is emptied as soon as the message is on its way.
    const previewToSend = linkPreview.isSuppressed ? null : linkPreview.preview;
    const previewDismissed = linkPreview.isSuppressed;
    sendingCount.current += 1;
    setSending(sendingCount.current);
    let uploadFailed = false;
    try {
      if (isSlash && resolved) {
        await messageApi.executeCommand(channelId, { commandId: resolved.id, rawInput: text });
      } else {
        let uploaded;
        try {
          uploaded = await uploadAttachments(channelId, attachments, onAttachmentPatch);
        } catch (error) {
          uploadFailed = true;
          throw error instanceof AttachmentUploadError ? error.cause : error;
        }
        const body: ChannelMessageBody = { content: encoded, replyToMessageId: replyTarget?.id ?? null, attachments: uploaded };
        if (previewToSend) body.linkPreview = previewToSend;
        if (previewDismissed) body.suppressLinkPreview = true;
        await messageApi.send(channelId, body);
      }
      // Cleared in the store too: the user may have left the channel meanwhile.
      useComposerDraftStore.getState().draftSent(place);
      sendAnswered(place);
      useChannelMessageStore.getState().clearReplyTarget(channelId);
      void showNewestAfterOwnSend(channelId);
      if (mounted.current) {
        resetComposer('');
        setPickedCommandId(null);
        onAttachmentClear();
      }
    } catch (error) {
      if (mounted.current) resetComposer(encoded);
      sendFailed(place, encoded, error, {
        fallbackKey: uploadFailed ? 'chat.uploadFailed' : 'chat.sendFailed',
        mayBePosted: !uploadFailed && !(isSlash && resolved),
      });
    } finally {
      sendingCount.current = Math.max(0, sendingCount.current - 1);
      if (mounted.current) {
        setSending(sendingCount.current);
        focusSoon();
      }
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // Keys of an input method's composition belong to it: Enter confirms the word.
    if (event.nativeEvent.isComposing || composing.current || event.keyCode === 229) return;
    if (suggestions.length > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setSlashIndex((activeSlash + step + suggestions.length) % suggestions.length);
        return;
      }
      if ((event.key === 'Enter' && !event.shiftKey) || event.key === 'Tab') {
        event.preventDefault();
        const command = suggestions[activeSlash];
        if (command) pickCommand(command);
        return;
      }
    }
    composer.handleKeyDown(event, { onSubmit: () => void send() });
  };

  const canSend = !locked && (display.trim() !== '' || hasAttachments);
  const replyText = replyTarget
    ? replyTarget.isDeleted
      ? t('chat.deletedMessage')
      : replyBarText(replyPreviewText(replyTarget, members, roles))
    : '';

  return (
    <div className="composer-shell is-chat-composer">
      <button
        type="button"
        className="composer-attach"
        aria-label={t('chat.attachFile')}
        title={t('chat.attachFile')}
        disabled={locked || !canAddMoreAttachments}
        onClick={() => fileInput.current?.click()}
      >
        <Plus size={18} strokeWidth={2.6} aria-hidden="true" />
      </button>
      <input
        ref={fileInput}
        type="file"
        multiple
        className="composer-hidden-file-input"
        tabIndex={-1}
        aria-hidden="true"
        onChange={(event) => {
          const files = event.target.files ? Array.from(event.target.files) : [];
          // Emptied, so choosing the same file again is a change too.
          event.target.value = '';
          if (files.length > 0) onFilesAdded(files);
        }}
      />
      <div className="composer-main is-chat-main">
        <ComposerAttachmentChips attachments={attachments} busy={locked} onRemove={onAttachmentRemove} />
        <ComposerLinkPreview linkPreview={linkPreview} />
        {unconfirmedSend.unconfirmed || unconfirmedSend.notSent ? (
          <p className="composer-unconfirmed" role="status">
            {t(unconfirmedSend.notSent ? 'chat.sendNotSentMark' : 'chat.sendUnconfirmedMark')}
          </p>
        ) : null}
        {replyTarget ? (
          <div className="composer-reply-bar">
            <div className="composer-reply-copy">
              <span className="composer-reply-kicker">{t('chat.replying')}</span>
              <Label className="composer-reply-author" text={replyTarget.authorDisplayName} />
              <bdi className="composer-reply-preview">{replyText}</bdi>
            </div>
            <button
              type="button"
              className="composer-reply-close"
              aria-label={t('chat.clearReply')}
              onClick={() => useChannelMessageStore.getState().clearReplyTarget(channelId)}
            >
              ×
            </button>
          </div>
        ) : null}
        {resolved ? (
          <div className="composer-command-bar">
            <div className="composer-command-copy">
              <Label className="composer-command-kicker" text={resolved.botDisplayName} />
              <strong>{formatCommandSyntax(resolved)}</strong>
              <span>{labelText(resolved.description)}</span>
            </div>
          </div>
        ) : null}
        <textarea
          ref={textareaRef}
          className="composer-input"
          rows={1}
          value={composer.value}
          placeholder={allowed ? t('chat.placeholder', { channel: isolateText(channelName) }) : t('chat.sendDenied')}
          disabled={locked}
          onChange={(event) => {
            composer.handleChange(event);
            typing.changed(event.target.value);
          }}
          onSelect={composer.handleSelect}
          onClick={composer.handleSelect}
          onKeyDown={onKeyDown}
          onCompositionStart={() => {
            composing.current = true;
          }}
          onCompositionEnd={() => {
            composing.current = false;
          }}
        />
        <SlashCommandPopover commands={suggestions} activeIndex={activeSlash} onSelect={pickCommand} />
        {composer.isSuggestionsOpen ? (
          <MentionPopover
            sections={composer.sections}
            activeIndex={composer.activeIndex}
            onSelect={(sectionIndex, itemIndex) => composer.applySuggestion(composer.sections[sectionIndex]?.items[itemIndex] ?? null)}
          />
        ) : null}
      </div>
      <div className="composer-actions is-inline">
        <button type="button" className="composer-tool-button" aria-label={t('chat.addGif')} disabled={locked}>
          GIF
        </button>
        <button type="button" className="composer-tool-button" aria-label={t('chat.emoji')} disabled={locked}>
          ☺
        </button>
        <button
          type="button"
          className="composer-send-button is-compact"
          aria-label={busy ? t('chat.sending') : t('chat.send')}
          title={busy ? t('chat.sending') : t('chat.send')}
          disabled={!canSend}
          onClick={() => void send()}
        >
          <span className={`composer-send-icon${busy ? ' is-busy' : ''}`} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
