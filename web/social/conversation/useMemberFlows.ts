// Adding people to a conversation (a direct one becomes a group) and renaming a group.
import { useState } from 'react';
import { conversationApi } from '../../core/api';
import { getApiErrorMessage, translate } from '../../core/i18n';
import type { ConversationSummary } from '../../core/records';
import { toast, useConversationStore } from '../../core/stores';

export function useMemberFlows(summary: ConversationSummary | null, onSelectConversation: (conversationId: string) => void) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const [renameOpen, setRenameOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [renaming, setRenaming] = useState(false);

  const addMembers = async ({ userIds, name }: { userIds: string[]; name: string }) => {
    if (!summary || adding) return;
    const wasDirect = summary.type === 'direct';
    setAdding(true);
    try {
      const answer = await conversationApi.addMembers(summary.id, name ? { userIds, name } : { userIds });
      useConversationStore.getState().upsertConversationSummary(answer);
      onSelectConversation(answer.id);
      setPickerOpen(false);
      toast.success(translate(wasDirect ? 'social.conversationCenter.directUpgradedToGroup' : 'social.conversationCenter.membersAdded'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'social.addMembersFailed'));
    } finally {
      setAdding(false);
    }
  };

  const rename = async (name: string) => {
    if (!summary || renaming) return;
    setRenaming(true);
    try {
      const answer = await conversationApi.updateConversation(summary.id, { name });
      useConversationStore.getState().upsertConversationSummary(answer);
      setRenameOpen(false);
      toast.success(translate('social.conversationCenter.groupRenamed'));
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'social.groupRenameFailed'));
    } finally {
      setRenaming(false);
    }
  };

  return { pickerOpen, setPickerOpen, renameOpen, setRenameOpen, adding, renaming, addMembers, rename };
}
