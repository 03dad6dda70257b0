import type { Translator } from '../../core/i18n';
import type { Message } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { jumpToMessage } from './jumpTo';
import { messagePreview, pinnedTimeText, pinPreviewLength } from './messagePreview';
import { useShownText } from './useShownText';

interface PinnedMessageItemProps {
  message: Message;
  onClose: () => void;
  t: Translator;
}

export function PinnedMessageItem({ message, onClose, t }: PinnedMessageItemProps) {
  const content = useShownText(message.content ?? '');
  return (
    <button type="button" className="chat-tool-item" onClick={() => jumpToMessage(message, onClose)}>
      <span className="chat-tool-item-line">
        <Label className="chat-tool-item-author" text={message.authorDisplayName} />
        <span className="chat-tool-item-time">{pinnedTimeText(message, t)}</span>
      </span>
      <Label className="chat-tool-item-preview" text={messagePreview({ content, attachments: message.attachments }, pinPreviewLength, t)} />
    </button>
  );
}
