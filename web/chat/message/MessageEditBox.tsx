// The inline edit box of one's own message, mention-aware.
import { useEffect } from 'react';
import { useI18n } from '../../core/i18n';
import type { Message, Role, ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useServerStore } from '../../core/stores';
import { MentionPopover, useMentionComposer } from '../mentions';
import { saveEdit } from './messageActions';

interface MessageEditBoxProps {
  message: Message;
  channelId: string;
  onDone: () => void;
}

const noMembers: ServerMember[] = [];
const noRoles: Role[] = [];

export function MessageEditBox({ message, channelId, onDone }: MessageEditBoxProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const members = useServerStore((state) => (state.activeServerId ? (state.members[state.activeServerId] ?? noMembers) : noMembers));
  const roles = useServerStore((state) => (state.activeServerId ? (state.roles[state.activeServerId] ?? noRoles) : noRoles));
  const composer = useMentionComposer({ initialContent: message.content, members, roles, currentUserId: userId });
  const { textareaRef } = composer;

  useEffect(() => {
    const element = textareaRef.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, [textareaRef]);

  const submit = async () => {
    const result = await saveEdit(message, channelId, composer.encodedValue);
    if (result === null) return;
    if (result !== 'unchanged') composer.resetDraft(result.content);
    onDone();
  };

  const cancel = () => {
    composer.resetDraft(message.content);
    onDone();
  };

  return (
    <div className="message-edit-shell">
      <textarea
        ref={textareaRef}
        className="message-edit-input"
        value={composer.value}
        rows={Math.min(8, Math.max(1, composer.value.split('\n').length))}
        onChange={composer.handleChange}
        onSelect={composer.handleSelect}
        onClick={composer.handleSelect}
        onKeyDown={(event) => composer.handleKeyDown(event, { onSubmit: () => void submit(), onCancel: cancel })}
      />
      {composer.sections.length > 0 && composer.isSuggestionsOpen ? (
        <MentionPopover
          sections={composer.sections}
          activeIndex={composer.activeIndex}
          onSelect={(sectionIndex, itemIndex) => composer.applySuggestion(composer.sections[sectionIndex]?.items[itemIndex] ?? null)}
        />
      ) : null}
      <span className="message-edit-hint">{t('chat.editHint')}</span>
    </div>
  );
}
