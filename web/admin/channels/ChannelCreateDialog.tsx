import { isolateText } from '../../core/format';
// Creating a text or voice channel or a category at the place of the tree the
// user chose. The new item reaches the tree only through the one layout save
// that places it (or a reload when it cannot be placed).
import { useState } from 'react';
import type { FormEvent } from 'react';
import { serverApi } from '../../core/api';
import { useI18n } from '../../core/i18n';
import type { ChannelCategory, ChannelType } from '../../core/records';
import { toast } from '../../core/stores';
import type { LayoutDropTarget } from '../layout/channelLayout';
import type { LayoutPlan, LayoutSaveOutcome } from '../layout/layoutSave';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { ChannelTopicField } from './ChannelTopicField';
import { trimOrNull } from './overrideRows';
import { placeNewItem, type CreatedItem } from './placeNewItem';
import '../admin.css';
import './channelDialogs.css';

/** Where a new channel or category goes, as the create dialog takes it. */
export interface ChannelCreateDraft {
  kind: 'channel' | 'category';
  categoryId: string | null;
  insertTarget: LayoutDropTarget;
}

interface ChannelCreateDialogProps {
  serverId: string;
  draft: ChannelCreateDraft;
  categories: readonly ChannelCategory[];
  saveChannelLayout: (serverId: string, plan: LayoutPlan) => Promise<LayoutSaveOutcome>;
  onRefreshStructure: () => Promise<void>;
  onClose: () => void;
}

export function ChannelCreateDialog({ serverId, draft, categories, saveChannelLayout, onRefreshStructure, onClose }: ChannelCreateDialogProps) {
  const { t } = useI18n();
  const [name, setName] = useState('');
  const [topic, setTopic] = useState('');
  const [type, setType] = useState<ChannelType>('text');
  const [creating, setCreating] = useState(false);

  const isCategory = draft.kind === 'category';
  const parentName = draft.categoryId ? (isolateText(categories.find((category) => category.id === draft.categoryId)?.name) || t('channelSidebar.modal.categoryKicker')) : null;
  const body = isCategory
    ? t('channelSidebar.modal.createCategoryBody')
    : parentName !== null
      ? t('channelSidebar.modal.createChannelInCategoryBody', { name: parentName })
      : t('channelSidebar.modal.createChannelBody');

  const create = async (): Promise<CreatedItem> => {
    if (isCategory) return { kind: 'category', record: await serverApi.createCategory(serverId, name.trim()) };
    const record = await serverApi.createChannel(serverId, { name: name.trim(), topic: trimOrNull(topic), type, categoryId: draft.categoryId });
    return { kind: 'channel', record: { ...record, categoryId: draft.categoryId } };
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (creating || name.trim() === '') return;
    setCreating(true);
    let created: CreatedItem;
    try {
      created = await create();
    } catch (error) {
      console.warn('[admin] creating failed', error);
      toast.error(t(isCategory ? 'channelSidebar.createCategoryFailed' : 'channelSidebar.createChannelFailed'));
      setCreating(false);
      return;
    }
    // It exists now: whatever happens to the view, the dialog must not invite a second one.
    onClose();
    const outcome = await saveChannelLayout(serverId, (current) => placeNewItem(current, created, draft.insertTarget));
    if (outcome !== 'skipped') return;
    try {
      await onRefreshStructure();
    } catch (error) {
      console.warn('[admin] reloading after a creation failed', error);
      toast.error(t('channelSidebar.refreshFailed'));
    }
  };

  return (
    <ModalFrame
      surface="channel-create"
      className="channel-manage-modal"
      kicker={t(isCategory ? 'channelSidebar.modal.categoryKicker' : 'channelSidebar.modal.channelKicker')}
      title={t(isCategory ? 'channelSidebar.modal.createCategoryTitle' : 'channelSidebar.modal.createChannelTitle')}
      body={body}
      onClose={onClose}
    >
      <form className="field-stack" onSubmit={(event) => void submit(event)}>
        <label className="field-label" htmlFor="channel-create-name">
          {t('channelSidebar.modal.nameLabel')}
        </label>
        <input
          id="channel-create-name"
          className="field-input"
          value={name}
          autoFocus
          autoComplete="off"
          placeholder={t(isCategory ? 'channelSidebar.modal.categoryNamePlaceholder' : 'channelSidebar.modal.channelNamePlaceholder')}
          onChange={(event) => setName(event.target.value)}
        />
        {isCategory ? null : (
          <>
            <label className="field-label" htmlFor="channel-create-type">
              {t('channelSidebar.modal.typeLabel')}
            </label>
            <select id="channel-create-type" className="field-select" value={type} onChange={(event) => setType(event.target.value as ChannelType)}>
              <option value="text">{t('channelSidebar.modal.typeText')}</option>
              <option value="voice">{t('channelSidebar.modal.typeVoice')}</option>
            </select>
            <ChannelTopicField id="channel-create-topic" value={topic} onChange={setTopic} />
          </>
        )}
        <div className="modal-actions">
          <button type="button" className="ghost-button-inline" onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="primary-button-inline" disabled={creating || name.trim() === ''}>
            {creating ? t('common.creating') : t('common.create')}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
