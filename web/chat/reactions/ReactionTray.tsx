// Stands in for the reaction tray until reactions are built: the message's
// reactions as read-only pills. The row's react button calls `openPicker`
// through the handle; the stand-in has no picker yet.
import { useImperativeHandle, type Ref } from 'react';
import type { MessageReaction } from '../../core/records';

export type ReactionScope = { kind: 'channel'; channelId: string; serverId?: string | null } | { kind: 'conversation'; conversationId: string };
export type CustomEmojiSource = { kind: 'server'; serverId: string } | { kind: 'global' };

export interface ReactionTrayHandle {
  openPicker: () => void;
  closePicker: () => void;
}

export interface ReactionTrayProps {
  scope: ReactionScope;
  messageId: string;
  reactions: MessageReaction[];
  canReact: boolean;
  canManageReactions?: boolean;
  customEmojiSource?: CustomEmojiSource | null;
  showInlineAddButtonWhenEmpty?: boolean;
  ref?: Ref<ReactionTrayHandle>;
}

export function ReactionTray({ reactions, ref }: ReactionTrayProps) {
  useImperativeHandle(ref, () => ({ openPicker: () => undefined, closePicker: () => undefined }), []);
  if (reactions.length === 0) return null;
  return (
    <div className="reaction-tray">
      {reactions.map((reaction) => (
        <span key={reaction.key} className={`reaction-pill${reaction.reactedByCurrentUser ? ' is-active' : ''}`}>
          {reaction.kind === 'custom' && reaction.customEmoji ? (
            <img src={reaction.customEmoji.imageUrl} alt={reaction.customEmoji.name} className="reaction-pill-image" />
          ) : (
            <span className="reaction-pill-emoji">{reaction.unicodeEmoji}</span>
          )}
          <span className="reaction-pill-count">{reaction.count}</span>
        </span>
      ))}
    </div>
  );
}
