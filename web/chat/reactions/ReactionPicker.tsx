import { isolateText } from '../../core/format';
// The popover of emojis to react with: the quick Unicode set and, when the
// place offers them, custom emojis.
import { X } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../core/i18n';
import { useFloatingDismiss } from '../../core/ui/useFloatingDismiss';
import type { CustomEmoji } from '../../core/records';
import { placePicker } from './pickerPlacement';
import { quickReactionEmojis } from './quickReactionEmojis';
import { Label } from '../../core/ui/Label';

interface ReactionPickerProps {
  open: boolean;
  /** The element the picker opens from; it stands beside it in the window. */
  anchor: RefObject<HTMLElement | null>;
  allowCustomEmoji: boolean;
  customEmojis: CustomEmoji[];
  loadingCustomEmojis: boolean;
  onPickUnicode: (emoji: string) => void;
  onPickCustom: (emoji: CustomEmoji) => void;
  onClose: () => void;
}

const pickerItems = '.reaction-picker-item';

function customTitle(emoji: CustomEmoji): string {
  return emoji.isExternal && emoji.sourceServerName ? `${isolateText(emoji.name)} • ${isolateText(emoji.sourceServerName)}` : isolateText(emoji.name);
}

export function ReactionPicker({ open, anchor, allowCustomEmoji, customEmojis, loadingCustomEmojis, onPickUnicode, onPickCustom, onClose }: ReactionPickerProps) {
  const { t } = useI18n();
  const popover = useRef<HTMLDivElement | null>(null);
  // A list of emojis that is one Tab stop: it takes focus, the arrows move over
  // its grid, Enter picks, Escape closes it. The emoji last focused keeps the stop.
  const [current, setCurrent] = useState(0);
  const stop = (index: number) => ({ tabIndex: index === current ? 0 : -1, 'aria-selected': index === current, onFocus: () => setCurrent(index) });
  useFloatingDismiss(open, { surface: 'reaction-picker', ref: popover, onDismiss: onClose, closeOnResize: false, keys: { items: pickerItems, grid: true } });

  // On the page, not in the row: the list's rows carry a transform and the list
  // clips, so a popover inside a row is covered by later rows and cut off.
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    if (!open) return;
    const reposition = () => {
      const from = anchor.current?.getBoundingClientRect();
      const box = popover.current?.getBoundingClientRect();
      if (!from || !box) return;
      setPlace(placePicker(from, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight }));
    };
    reposition();
    // Custom emojis arrive after the opening and make the picker taller.
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(reposition);
    if (popover.current) resized?.observe(popover.current);
    window.addEventListener('resize', reposition);
    document.addEventListener('scroll', reposition, true);
    return () => {
      resized?.disconnect();
      window.removeEventListener('resize', reposition);
      document.removeEventListener('scroll', reposition, true);
    };
  }, [open, anchor]);

  if (!open) {
    if (place) setPlace(null);
    if (current !== 0) setCurrent(0);
    return null;
  }
  return createPortal(
    <div
      ref={popover}
      className="dock-shell reaction-picker-popover"
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
    >
      <div className="reaction-picker-header">
        <div>
          <strong>{t('chat.reactionPicker.title')}</strong>
          <span>{t('chat.reactionPicker.subtitle')}</span>
        </div>
        <button type="button" className="reaction-picker-close" aria-label={t('common.close')} onClick={onClose}>
          <X size={14} aria-hidden="true" />
        </button>
      </div>
      <div className="reaction-picker-section">
        <div className="reaction-picker-section-title">{t('chat.reactionPicker.unicodeTitle')}</div>
        <div className="reaction-picker-grid" role="listbox" aria-label={t('chat.reactionPicker.unicodeAria')}>
          {quickReactionEmojis.map((emoji, index) => (
            <button
              key={emoji}
              type="button"
              role="option"
              {...stop(index)}
              className="reaction-picker-item"
              aria-label={t('chat.reactionPicker.pickEmoji', { emoji })}
              onClick={() => onPickUnicode(emoji)}
            >
              <span aria-hidden="true">{emoji}</span>
            </button>
          ))}
        </div>
      </div>
      {allowCustomEmoji ? (
        <div className="reaction-picker-section">
          <div className="reaction-picker-section-title">{t('chat.reactionPicker.customTitle')}</div>
          {loadingCustomEmojis ? (
            <div className="reaction-picker-empty">{t('chat.reactionPicker.loading')}</div>
          ) : customEmojis.length > 0 ? (
            <div className="reaction-picker-grid is-custom" role="listbox" aria-label={t('chat.reactionPicker.customAria')}>
              {customEmojis.map((emoji, index) => (
                <button
                  key={emoji.id}
                  type="button"
                  role="option"
                  {...stop(quickReactionEmojis.length + index)}
                  className="reaction-picker-item is-custom"
                  aria-label={t('chat.reactionPicker.pickEmoji', { emoji: customTitle(emoji) })}
                  title={customTitle(emoji)}
                  onClick={() => onPickCustom(emoji)}
                >
                  <span className="reaction-picker-custom-image" aria-hidden="true">
                    <img src={emoji.imageUrl} alt="" />
                  </span>
                  <Label className="reaction-picker-custom-name" text={emoji.name} />
                  {emoji.isExternal ? (
                    <>
                      {' '}
                      <Label className="reaction-picker-custom-source" text={emoji.sourceServerName} />
                    </>
                  ) : null}
                </button>
              ))}
            </div>
          ) : (
            <div className="reaction-picker-empty">{t('chat.reactionPicker.empty')}</div>
          )}
        </div>
      ) : null}
    </div>,
    document.body,
  );
}
