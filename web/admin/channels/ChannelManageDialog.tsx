// Settings, permissions or deletion of one channel or category, each sent and
// followed by a reload of the server. A change the service accepted closes the
// dialog even when the reload after it fails: offering it again would repeat it.
import { useState } from 'react';
import { serverApi } from '../../core/api';
import { useI18n, type DictionaryKey } from '../../core/i18n';
import type { Role, ServerMember } from '../../core/records';
import { toast, useServerStore } from '../../core/stores';
import type { SidebarEntity } from '../sidebar/ChannelTree';
import { ModalFrame } from '../../core/ui/ModalFrame';
import { ChannelTopicField } from './ChannelTopicField';
import { CompactOverridesEditor } from './CompactOverridesEditor';
import { overridesToSave, trimOrNull } from './overrideRows';
import { useEntityOverrides } from './useEntityOverrides';
import { useRuleGate } from '../overrides/useRuleGate';
import '../admin.css';
import './channelDialogs.css';
import { Label } from '../../core/ui/Label';
import { labelSource } from '../../core/format';

export type ChannelManageMode = 'edit' | 'permissions' | 'delete';

interface ChannelManageDialogProps {
  serverId: string;
  entity: SidebarEntity;
  mode: ChannelManageMode;
  onRefreshStructure: () => Promise<void>;
  onClose: () => void;
}

const noRoles: Role[] = [];
const noMembers: ServerMember[] = [];

const failureKey = (mode: ChannelManageMode, isChannel: boolean): DictionaryKey => {
  if (mode === 'permissions') return 'serverSettings.permissionsUpdateFailed';
  if (mode === 'edit') return isChannel ? 'channelSidebar.updateChannelFailed' : 'channelSidebar.updateCategoryFailed';
  return isChannel ? 'channelSidebar.deleteChannelFailed' : 'channelSidebar.deleteCategoryFailed';
};

export function ChannelManageDialog({ serverId, entity, mode, onRefreshStructure, onClose }: ChannelManageDialogProps) {
  const { t } = useI18n();
  const isChannel = entity.itemType === 'channel';
  const [name, setName] = useState(labelSource(entity.name));
  const [topic, setTopic] = useState(entity.itemType === 'channel' ? labelSource(entity.topic) : '');
  const [saving, setSaving] = useState(false);
  const roles = useServerStore((state) => state.roles[serverId] ?? noRoles);
  const members = useServerStore((state) => state.members[serverId] ?? noMembers);
  const overrides = useEntityOverrides(serverId, mode === 'permissions' ? entity : null);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId) ?? null);
  const mayChange = useRuleGate(server, { kind: entity.itemType, id: entity.id });

  const overridesReady = mode !== 'permissions' || overrides.load === 'loaded';
  const canConfirm = !saving && overridesReady && (mode !== 'edit' || name.trim() !== '');

  const send = (): Promise<unknown> => {
    if (mode === 'edit') {
      return isChannel
        ? serverApi.updateChannel(serverId, entity.id, { name: name.trim(), topic: trimOrNull(topic) })
        : serverApi.updateCategory(serverId, entity.id, { name: name.trim() });
    }
    if (mode === 'permissions') {
      const rules = overridesToSave(overrides.rows);
      return isChannel ? serverApi.replaceChannelPermissions(serverId, entity.id, rules) : serverApi.replaceCategoryPermissions(serverId, entity.id, rules);
    }
    return isChannel ? serverApi.deleteChannel(serverId, entity.id) : serverApi.deleteCategory(serverId, entity.id);
  };

  const confirm = async () => {
    if (!canConfirm) return;
    setSaving(true);
    try {
      await send();
    } catch (error) {
      console.warn('[admin] the change was refused', error);
      toast.error(t(failureKey(mode, isChannel)));
      setSaving(false);
      return;
    }
    if (mode === 'permissions') toast.success(t('serverSettings.permissions.updateSuccess'));
    onClose();
    try {
      await onRefreshStructure();
    } catch (error) {
      console.warn('[admin] reloading after a change failed', error);
      toast.error(t('channelSidebar.refreshFailed'));
    }
  };

  const title = mode === 'edit' ? t('common.settings') : mode === 'permissions' ? t('common.permissions') : t('channelSidebar.modal.deleteTitle');
  const bodyKey: Record<ChannelManageMode, DictionaryKey> = isChannel
    ? { edit: 'channelSidebar.modal.editBodyChannel', permissions: 'channelSidebar.modal.permissionsBodyChannel', delete: 'channelSidebar.modal.deleteBodyChannel' }
    : { edit: 'channelSidebar.modal.editBodyCategory', permissions: 'channelSidebar.modal.permissionsBodyCategory', delete: 'channelSidebar.modal.deleteBodyCategory' };

  return (
    <ModalFrame
      surface="channel-settings"
      className={`channel-manage-modal${mode === 'permissions' ? ' is-permissions' : ''}`}
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={title}
      body={t(bodyKey[mode])}
      onClose={onClose}
    >
      {mode === 'edit' ? (
        <div className="field-stack">
          <label className="field-label" htmlFor="channel-manage-name">
            {t('channelSidebar.modal.nameLabel')}
          </label>
          <input
            id="channel-manage-name"
            className="field-input"
            value={name}
            autoFocus
            autoComplete="off"
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              // A channel's Enter does nothing: its topic may still be on the way.
              if (event.key === 'Enter' && !isChannel) {
                event.preventDefault();
                void confirm();
              }
            }}
          />
          {isChannel ? <ChannelTopicField id="channel-manage-topic" value={topic} onChange={setTopic} /> : null}
        </div>
      ) : null}
      {mode === 'permissions' ? (
        <>
          <CompactOverridesEditor rows={overrides.rows} onChange={overrides.setRows} loading={overrides.load === 'loading'} roles={roles} members={members} mayChange={mayChange} />
          {overrides.load === 'failed' ? (
            <p className="field-error" role="alert">
              {t('channelSidebar.permissions.loadFailedHint')}
            </p>
          ) : null}
        </>
      ) : null}
      {mode === 'delete' ? (
        <div className="channel-delete-copy">
          <strong><Label text={entity.name} /></strong> {t('channelSidebar.modal.noUndo')}
        </div>
      ) : null}
      <div className="modal-actions">
        <button type="button" className="ghost-button-inline" onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          className={mode === 'delete' ? 'soft-button is-danger' : 'primary-button-inline'}
          disabled={!canConfirm}
          onClick={() => void confirm()}
        >
          {saving ? t('common.processing') : mode === 'delete' ? t('common.delete') : mode === 'permissions' ? t('serverSettings.permissions.save') : t('common.save')}
        </button>
      </div>
    </ModalFrame>
  );
}
