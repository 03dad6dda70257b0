// Makes a textarea mention-aware: the user edits "@Name", the hook keeps the
// ranges and yields the stored form with tokens.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import type { Role, ServerMember } from '../../core/records';
import { decodeMentions, encodeMentions, type MentionRange } from './mentionCodec';
import { applyMention, findMentionQuery, shiftMentionRanges } from './mentionEditing';
import { buildMentionSuggestions, type MentionSuggestion } from './mentionSuggestions';

interface MentionComposerOptions {
  initialContent: string;
  members: readonly ServerMember[];
  roles: readonly Role[];
  currentUserId: string | null | undefined;
}

interface Draft {
  value: string;
  mentions: MentionRange[];
  caret: number;
}

interface MentionKeyOptions {
  onSubmit?: () => void;
  onCancel?: () => void;
}

function draftOf(content: string, members: readonly ServerMember[], roles: readonly Role[]): Draft {
  const { value, mentions } = decodeMentions(content, members, roles);
  return { value, mentions, caret: value.length };
}

export function useMentionComposer({ initialContent, members, roles, currentUserId }: MentionComposerOptions) {
  const textareaRef = useRef<HTMLTextAreaElement | null>(null);
  const lists = useRef({ members, roles });
  useEffect(() => {
    lists.current = { members, roles };
  }, [members, roles]);
  const [draft, setDraft] = useState<Draft>(() => draftOf(initialContent, members, roles));
  const [activeIndex, setActiveIndex] = useState(0);
  const [seededFrom, setSeededFrom] = useState(initialContent);

  // A new stored content reseeds the draft; member or role changes alone do not.
  if (seededFrom !== initialContent) {
    setSeededFrom(initialContent);
    setDraft(draftOf(initialContent, members, roles));
    setActiveIndex(0);
  }

  const query = useMemo(() => findMentionQuery(draft.value, draft.caret), [draft.value, draft.caret]);
  const sections = useMemo(
    () => (query ? buildMentionSuggestions(members, roles, query.query, currentUserId) : []),
    [query, members, roles, currentUserId],
  );
  const suggestions = useMemo(() => sections.flatMap((section) => section.items), [sections]);
  const boundedIndex = suggestions.length === 0 ? 0 : Math.min(activeIndex, suggestions.length - 1);
  const isSuggestionsOpen = !!query && suggestions.length > 0;
  const activeSuggestion = suggestions[boundedIndex] ?? null;
  const encodedValue = useMemo(() => encodeMentions(draft.value, draft.mentions), [draft.value, draft.mentions]);

  // The caret is put where the new text wants it as soon as that text is in
  // the box, never at a later frame: keys typed before a late frame would
  // otherwise land behind the caret moved back under them.
  const pendingCaret = useRef<number | null>(null);
  useLayoutEffect(() => {
    const caret = pendingCaret.current;
    const element = textareaRef.current;
    if (caret === null || !element) return;
    pendingCaret.current = null;
    element.focus();
    element.setSelectionRange(caret, caret);
  });
  const focusAt = useCallback((caret: number) => {
    pendingCaret.current = caret;
  }, []);

  const setValue = useCallback((value: string) => {
    setDraft((current) => ({ value, mentions: shiftMentionRanges(current.value, value, current.mentions), caret: value.length }));
  }, []);

  const handleChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    const next = event.target.value;
    const caret = event.target.selectionStart ?? next.length;
    setDraft((current) => ({ value: next, mentions: shiftMentionRanges(current.value, next, current.mentions), caret }));
  }, []);

  const syncSelection = useCallback((element: HTMLTextAreaElement | null) => {
    const caret = element?.selectionStart ?? 0;
    setDraft((current) => (current.caret === caret ? current : { ...current, caret }));
  }, []);

  const handleSelect = useCallback(
    (event: { currentTarget: HTMLTextAreaElement }) => syncSelection(event.currentTarget),
    [syncSelection],
  );

  const applySuggestion = useCallback(
    (item: Pick<MentionSuggestion, 'id' | 'type' | 'label'> | null) => {
      if (!query || !item) return;
      const applied = applyMention(draft.value, draft.mentions, query, item);
      setDraft({ value: applied.value, mentions: applied.mentions, caret: applied.caret });
      setActiveIndex(0);
      focusAt(applied.caret);
    },
    [draft, query, focusAt],
  );

  const setDraftValue = useCallback(
    (value: string, caret: number = value.length) => {
      setDraft((current) => ({ value, mentions: shiftMentionRanges(current.value, value, current.mentions), caret }));
      setActiveIndex(0);
      focusAt(caret);
    },
    [focusAt],
  );

  const resetDraft = useCallback((content: string = initialContent) => {
    setDraft(draftOf(content, lists.current.members, lists.current.roles));
    setActiveIndex(0);
  }, [initialContent]);

  const resetComposer = useCallback((content = '') => {
    setDraft(draftOf(content, lists.current.members, lists.current.roles));
    setActiveIndex(0);
  }, []);

  const handleKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>, options: MentionKeyOptions = {}) => {
      if (isSuggestionsOpen) {
        if (event.key === 'ArrowDown') {
          event.preventDefault();
          setActiveIndex((boundedIndex + 1) % suggestions.length);
          return;
        }
        if (event.key === 'ArrowUp') {
          event.preventDefault();
          setActiveIndex((boundedIndex - 1 + suggestions.length) % suggestions.length);
          return;
        }
        if (event.key === 'Enter' || event.key === 'Tab') {
          event.preventDefault();
          applySuggestion(activeSuggestion);
          return;
        }
        if (event.key === 'Escape') {
          event.preventDefault();
          setDraft((current) => ({ ...current, caret: -1 }));
          setActiveIndex(0);
          options.onCancel?.();
          return;
        }
      }
      if (event.key === 'Enter' && !event.shiftKey && options.onSubmit) {
        // An IME composition's Enter confirms the composition, it does not send.
        if (event.nativeEvent.isComposing) return;
        event.preventDefault();
        options.onSubmit();
        return;
      }
      if (event.key === 'Escape' && options.onCancel) options.onCancel();
    },
    [isSuggestionsOpen, boundedIndex, suggestions.length, applySuggestion, activeSuggestion],
  );

  return {
    textareaRef,
    value: draft.value,
    setValue,
    selectionStart: draft.caret,
    sections,
    suggestions,
    isSuggestionsOpen,
    activeIndex: boundedIndex,
    activeSuggestion,
    mentions: draft.mentions,
    encodedValue,
    resetDraft,
    resetComposer,
    setDraftValue,
    handleChange,
    handleSelect,
    syncSelection,
    handleKeyDown,
    applySuggestion,
  };
}
