// One person in the reaction details dialog.
import { Trash2 } from 'lucide-react';
import { avatarInitial } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import type { MessageReactionDetails, ReactionKey, ReactionUser } from '../../core/records';
import { reactionIdOf } from './optimisticReaction';

interface ReactionDetailRowProps {
  user: ReactionUser;
  entry: MessageReactionDetails;
  canManageReactions: boolean;
  request: ReactionKey | null;
  onRemoveUserReaction: (userId: string, key: ReactionKey) => void;
}

export function ReactionDetailRow({ user, entry, canManageReactions, request, onRemoveUserReaction }: ReactionDetailRowProps) {
  const { t } = useI18n();
  const own = user.isCurrentUser;
  const remove = () => {
    if (request) onRemoveUserReaction(user.userId, request);
  };
  return (
    <div className={`reaction-detail-row${own ? ' is-current-user' : ''}`}>
      <div className="reaction-detail-user">
        <span className="reaction-detail-avatar">
          {user.avatarUrl ? <img src={user.avatarUrl} alt="" /> : avatarInitial(user.displayName)}
        </span>
        <div className="reaction-detail-user-copy">
          <strong>
            <Label text={user.displayName} />
          </strong>
          <span>
            @<Label text={user.username} kind="handle" />
          </span>
        </div>
      </div>
      <div className="reaction-detail-user-actions">
        {own && request ? (
          <button type="button" className="ghost-button-inline" onClick={remove}>
            {t('chat.reaction.remove')}
          </button>
        ) : null}
        {!own && request && canManageReactions && reactionIdOf(entry) ? (
          <button type="button" className="ghost-button-inline" aria-label={t('chat.reaction.remove')} title={t('chat.reaction.remove')} onClick={remove}>
            <Trash2 size={14} aria-hidden="true" />
          </button>
        ) : null}
      </div>
    </div>
  );
}
