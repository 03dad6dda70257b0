import { Label } from '../../core/ui/Label';
import { jumpToMessage } from './jumpTo';
import { hitTimeText } from './messagePreview';
import type { SearchResult } from './searchResponse';
import { useShownText } from './useShownText';

interface MessageSearchResultItemProps {
  result: SearchResult;
  onClose: () => void;
}

export function MessageSearchResultItem({ result, onClose }: MessageSearchResultItemProps) {
  const { message, excerpt } = result;
  const shownExcerpt = useShownText(excerpt);
  return (
    <button type="button" className="chat-tool-item" onClick={() => jumpToMessage(message, onClose)}>
      <span className="chat-tool-item-line">
        <Label className="chat-tool-item-author" text={message.authorDisplayName} />
        <span className="chat-tool-item-time">{hitTimeText(message.createdAt)}</span>
      </span>
      <Label className="chat-tool-item-preview" text={shownExcerpt} />
    </button>
  );
}
