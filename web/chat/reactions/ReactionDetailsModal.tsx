// Who reacted with one reaction; the user's own removal and, for moderators,
// removing other people's reactions or clearing them all.
import { UserRound, X } from 'lucide-react';
import { useI18n } from '../../core/i18n';
import { Label } from '../../core/ui/Label';
import { ModalFrame } from '../../core/ui/ModalFrame';
import type { MessageReaction, MessageReactionDetails, ReactionKey } from '../../core/records';
import { requestKeyOf } from './optimisticReaction';
import { ReactionDetailRow } from './ReactionDetailRow';

interface ReactionDetailsModalProps {
  open: boolean;
  title: string;
  subtitle: string;
  reaction: MessageReaction | null;
  details: MessageReactionDetails[] | null;
  loading: boolean;
  error: string | null;
  canRemoveOwn: boolean;
  canManageReactions: boolean;
  canClearAll: boolean;
  onClose: () => void;
  onRemoveOwnReaction: (key: ReactionKey) => void;
  onRemoveUserReaction: (userId: string, key: ReactionKey) => void;
  onClearAllReactions: () => void;
}

export function ReactionDetailsModal(props: ReactionDetailsModalProps) {
  const { t } = useI18n();
  const { open, reaction, details, loading, error } = props;
  if (!open || !reaction) return null;
  const key = requestKeyOf(reaction);
  const custom = reaction.kind === 'custom' ? reaction.customEmoji : null;
  const name = (reaction.kind === 'custom' ? custom?.name : reaction.unicodeEmoji) || t('chat.reaction.emojiFallback');
  const rows = (details ?? []).flatMap((entry) => entry.users.map((user) => ({ entry, user })));
  const ownRemovable = reaction.reactedByCurrentUser && props.canRemoveOwn;
  return (
    <ModalFrame surface="reaction-details" backdropClassName="reaction-details-backdrop" className="reaction-details-shell" label={props.title} onClose={props.onClose}>
      <div className="modal-header">
        <div className="reaction-details-heading">
          <strong>{props.title}</strong>
          <p>{props.subtitle}</p>
        </div>
        <button type="button" className="settings-modal-close-button" aria-label={t('common.close')} onClick={props.onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="reaction-details-summary">
        <div className="reaction-details-summary-emoji">{custom ? <img src={custom.imageUrl} alt="" /> : <Label text={reaction.unicodeEmoji} />}</div>
        <div className="reaction-details-summary-copy">
          <strong>
            <Label text={name} />
          </strong>
          <span>{t('chat.reaction.count', { count: reaction.count })}</span>
        </div>
      </div>
      {(key && ownRemovable) || props.canClearAll ? (
        <div className="reaction-details-actions">
          {key && ownRemovable ? (
            <button type="button" className="soft-button" onClick={() => props.onRemoveOwnReaction(key)}>
              {t('chat.reaction.removeOwn')}
            </button>
          ) : null}
          {props.canClearAll ? (
            <button type="button" className="soft-button is-danger" onClick={props.onClearAllReactions}>
              {t('chat.reaction.clearAll')}
            </button>
          ) : null}
        </div>
      ) : null}
      <div className="reaction-details-list-shell">
        <div className="reaction-details-list-title">
          <UserRound size={14} aria-hidden="true" />
          {t('chat.reaction.usersTitle')}
        </div>
        {error ? <div className="reaction-details-empty is-error">{error}</div> : null}
        {loading ? (
          <div className="reaction-details-empty">{t('chat.reaction.usersLoading')}</div>
        ) : rows.length > 0 ? (
          <div className="reaction-details-list">
            {rows.map(({ entry, user }) => (
              <ReactionDetailRow
                key={`${entry.key}:${user.userId}`}
                user={user}
                entry={entry}
                canManageReactions={props.canManageReactions}
                request={key}
                onRemoveUserReaction={props.onRemoveUserReaction}
              />
            ))}
          </div>
        ) : (
          <div className="reaction-details-empty">{t('chat.reaction.usersEmpty')}</div>
        )}
      </div>
    </ModalFrame>
  );
}
