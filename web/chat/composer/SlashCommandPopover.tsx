import { avatarInitial, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import type { SlashCommand } from '../../core/records';
import { formatCommandSyntax } from './slashCommands';
import { Label } from '../../core/ui/Label';
import { surfaceProps } from '../../core/ui/surfaces';

interface SlashCommandPopoverProps {
  commands: SlashCommand[];
  activeIndex: number;
  onSelect: (command: SlashCommand) => void;
}

/** The server's commands matching the typed "/" word. */
export function SlashCommandPopover({ commands, activeIndex, onSelect }: SlashCommandPopoverProps) {
  const { t } = useI18n();
  if (commands.length === 0) return null;
  return (
    <div className="slash-popover dock-shell" {...surfaceProps('slash-commands')} role="listbox" aria-label={t('chat.slashSuggestions.aria')}>
      <div className="slash-popover-title">{t('chat.slashSuggestions.title')}</div>
      <div className="slash-popover-list">
        {commands.map((command, index) => {
          const active = index === activeIndex;
          return (
            <button
              key={command.id}
              type="button"
              role="option"
              aria-selected={active}
              className={`slash-popover-item${active ? ' is-active' : ''}`}
              onMouseDown={(event) => {
                // The textarea keeps its focus and caret.
                event.preventDefault();
                onSelect(command);
              }}
            >
              <span className="slash-popover-badge">
                {command.botAvatarUrl ? <img src={command.botAvatarUrl} alt={labelText(command.botDisplayName)} /> : avatarInitial(command.name)}
              </span>
              <span className="slash-popover-copy">
                <span className="slash-popover-header">
                  <strong>/<Label text={command.name} /></strong>
                  <Label text={command.botDisplayName} />
                </span>
                <span className="slash-popover-syntax">{formatCommandSyntax(command)}</span>
                <span className="slash-popover-description">{labelText(command.description)}</span>
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
