import { avatarInitial, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import { safeColour } from './mentionCodec';
import type { MentionSection } from './mentionSuggestions';
import { surfaceProps } from '../../core/ui/surfaces';

interface MentionPopoverProps {
  sections: MentionSection[];
  /** Over all items of all sections, in order. */
  activeIndex: number;
  onSelect: (sectionIndex: number, itemIndex: number) => void;
}

const noRoleColour = '#5c6578';

/** The suggestions offered while an "@" word is typed. */
export function MentionPopover({ sections, activeIndex, onSelect }: MentionPopoverProps) {
  const { t } = useI18n();
  if (sections.length === 0) return null;
  let number = 0;
  return (
    <div className="mention-popover dock-shell" {...surfaceProps('mention-suggestions')} role="listbox" aria-label={t('mentions.suggestions')}>
      {sections.map((section, sectionIndex) => (
        <div key={section.key} className="mention-popover-section">
          <div className="mention-popover-title">{section.title}</div>
          <div className="mention-popover-list">
            {section.items.map((item, itemIndex) => {
              const active = number++ === activeIndex;
              const colour = safeColour(item.colorHex);
              return (
                <div
                  key={`${section.key}:${item.id}`}
                  role="option"
                  aria-selected={active}
                  className={`mention-popover-item${active ? ' is-active' : ''}`}
                  onMouseDown={(event) => {
                    // The textarea keeps its focus and caret.
                    event.preventDefault();
                    onSelect(sectionIndex, itemIndex);
                  }}
                >
                  {item.type === 'user' ? (
                    <span className="mention-popover-avatar">
                      {item.avatarUrl ? <img src={item.avatarUrl} alt={labelText(item.label)} /> : avatarInitial(item.label)}
                      {item.status ? <span className={`mention-popover-status is-${item.status}`} /> : null}
                    </span>
                  ) : (
                    <span className="mention-popover-role-dot" style={{ background: colour ?? noRoleColour }} />
                  )}
                  <span className="mention-popover-copy">
                    <strong style={item.type === 'user' && colour ? { color: colour } : undefined}>
                      <Label text={item.label} />
                    </strong>
                    {item.secondaryLabel ? (
                      <span>
                        <bdi>{item.secondaryLabel}</bdi>
                      </span>
                    ) : null}
                  </span>
                </div>
              );
            })}
          </div>
        </div>
      ))}
    </div>
  );
}
