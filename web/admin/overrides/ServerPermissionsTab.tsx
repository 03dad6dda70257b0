// The permissions tab of the server settings: pick a category or a channel,
// load its rules into the editor, save them back as a whole. Only the newest
// load counts, and Save stays off until the rules of the current choice have
// loaded: saving after a failed load would wipe the stored rules.
import { useEffect, useMemo, useState } from 'react';
import { serverApi } from '../../core/api';
import { compareText, isolateText, labelText } from '../../core/format';
import { getApiErrorMessage, useI18n, type Locale } from '../../core/i18n';
import { hasServerPermission, sortRoles } from '../../core/permissions';
import type { Channel, ChannelCategory, PermissionOverrideInput, Role, Server, ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { toast, useServerStore } from '../../core/stores';
import { refreshAfterChange } from '../settings/refreshAfterChange';
import { useLatestRequest } from '../shared/useLatestRequest';
import { normalizeOverrideRow } from './overrideRules';
import { PermissionOverridesEditor, type OverrideTargetOption } from './PermissionOverridesEditor';
import { useRuleGate } from './useRuleGate';

interface ServerPermissionsTabProps {
  server: Server;
  onRefreshData: () => Promise<void>;
}

type Scope = 'category' | 'channel';

interface RulesView {
  key: string | null;
  rows: PermissionOverrideInput[];
  status: 'idle' | 'loading' | 'loaded' | 'failed';
}

const noCategories: ChannelCategory[] = [];
const noChannels: Channel[] = [];
const noRoles: Role[] = [];
const noMembers: ServerMember[] = [];

/** Low position first; equal positions keep the store's order. */
function sortCategories(categories: readonly ChannelCategory[]): ChannelCategory[] {
  return [...categories].sort((a, b) => a.position - b.position);
}

/** Top-level channels first, then each category's channels grouped by category id, by position, then name. */
function sortChannels(channels: readonly Channel[], locale?: Locale): Channel[] {
  return [...channels].sort(
    (a, b) => compareText(a.categoryId ?? '', b.categoryId ?? '', locale) || a.position - b.position || compareText(a.name, b.name, locale),
  );
}

export function ServerPermissionsTab({ server, onRefreshData }: ServerPermissionsTabProps) {
  const { t, locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const storeCategories = useServerStore((state) => state.categories[server.id] ?? noCategories);
  const storeChannels = useServerStore((state) => state.channels[server.id] ?? noChannels);
  const roles = useServerStore((state) => state.roles[server.id] ?? noRoles);
  const members = useServerStore((state) => state.members[server.id] ?? noMembers);

  const mayEdit = hasServerPermission(server, 'EditChannels', userId) || hasServerPermission(server, 'ManageRoles', userId);
  const categories = useMemo(() => sortCategories(storeCategories), [storeCategories]);
  const channels = useMemo(() => sortChannels(storeChannels, locale), [storeChannels, locale]);
  const roleOptions = useMemo<OverrideTargetOption[]>(
    () =>
      sortRoles(
        roles.filter((role) => !role.isSystemDefault),
        (a, b) => compareText(a, b, locale),
      ).map((role) => ({ id: role.id, label: labelText(role.name) })),
    [roles, locale],
  );
  const memberOptions = useMemo<OverrideTargetOption[]>(
    () =>
      [...members]
        .sort((a, b) => compareText(a.displayName, b.displayName, locale))
        .map((member) => ({ id: member.userId, label: labelText(member.displayName) })),
    [members, locale],
  );

  const [scope, setScope] = useState<Scope>('category');
  const [chosenId, setChosenId] = useState<string | null>(null);
  const list: ReadonlyArray<Channel | ChannelCategory> = scope === 'category' ? categories : channels;
  // The choice stays while it exists; otherwise the first of the list.
  const selected = mayEdit ? (list.find((entry) => entry.id === chosenId) ?? list[0] ?? null) : null;
  const selectedId = selected?.id ?? null;
  const mayChange = useRuleGate(server, selectedId ? { kind: scope, id: selectedId } : null);

  // The rows belong to one load: a new server, scope or choice starts them over.
  const loadKey = mayEdit && selectedId ? `${server.id}|${scope}|${selectedId}` : null;
  const [view, setView] = useState<RulesView>({ key: null, rows: [], status: 'idle' });
  if (view.key !== loadKey) setView({ key: loadKey, rows: [], status: loadKey ? 'loading' : 'idle' });
  const rows = view.key === loadKey ? view.rows : [];
  const loading = view.key === loadKey ? view.status === 'loading' : loadKey !== null;
  const loaded = view.key === loadKey && view.status === 'loaded';
  const setRows = (next: PermissionOverrideInput[]) => setView((current) => ({ ...current, rows: next }));
  const [saving, setSaving] = useState(false);
  const guard = useLatestRequest();

  useEffect(() => {
    const ticket = guard.begin();
    if (!loadKey || !selectedId) return;
    const settle = (next: (current: RulesView) => RulesView) => setView((current) => (current.key === loadKey ? next(current) : current));
    const read = scope === 'category' ? serverApi.getCategoryPermissions(server.id, selectedId) : serverApi.getChannelPermissions(server.id, selectedId);
    read.then(
      (records) => {
        if (guard.isLatest(ticket)) settle(() => ({ key: loadKey, rows: records.map(normalizeOverrideRow), status: 'loaded' }));
      },
      (error: unknown) => {
        if (!guard.isLatest(ticket)) return;
        toast.error(getApiErrorMessage(error, 'serverSettings.permissionsLoadFailed'));
        settle((current) => ({ ...current, status: 'failed' }));
      },
    );
  }, [guard, loadKey, selectedId, scope, server.id]);

  const save = async () => {
    if (!mayEdit || !selected) return;
    setSaving(true);
    try {
      const overrides = rows.map(normalizeOverrideRow);
      if (scope === 'category') await serverApi.replaceCategoryPermissions(server.id, selected.id, overrides);
      else await serverApi.replaceChannelPermissions(server.id, selected.id, overrides);
      toast.success(t('serverSettings.permissions.updateSuccess'));
      await refreshAfterChange(onRefreshData);
    } catch (error) {
      toast.error(getApiErrorMessage(error, 'serverSettings.permissionsUpdateFailed'));
    } finally {
      setSaving(false);
    }
  };

  const resourceLabel = !selected
    ? t('serverSettings.permissions.resourceNone')
    : t(scope === 'category' ? 'serverSettings.permissions.resourceCategory' : 'serverSettings.permissions.resourceChannel', { value: isolateText(selected.name) });
  const optionLabel = (entry: Channel | ChannelCategory) =>
    scope === 'channel' ? `${(entry as Channel).type === 'voice' ? '\u{1F399}' : '#'} ${labelText(entry.name)}` : labelText(entry.name);

  return (
    <div className="settings-scroll server-permissions-tab">
      <div className="settings-section">
        <div className="settings-section-header">
          <div>
            <strong>{t('serverSettings.permissions.resourceTitle')}</strong>
            <p>{t('serverSettings.permissions.resourceBody')}</p>
          </div>
          <span className="panel-chip">{t(scope === 'category' ? 'serverSettings.permissions.categoryChip' : 'serverSettings.permissions.channelChip')}</span>
        </div>
        <div className="permission-scope-switcher">
          {(
            [
              ['category', 'serverSettings.permissions.categoriesTab'],
              ['channel', 'serverSettings.permissions.channelsTab'],
            ] as const
          ).map(([value, key]) => (
            <button key={value} type="button" className={`settings-nav-button${scope === value ? ' is-active' : ''}`} onClick={() => setScope(value)}>
              {t(key)}
            </button>
          ))}
        </div>
        <label className="field-stack">
          <span className="field-label">{t(scope === 'category' ? 'serverSettings.permissions.selectCategory' : 'serverSettings.permissions.selectChannel')}</span>
          <select className="field-select" value={selectedId ?? ''} disabled={list.length === 0} onChange={(event) => setChosenId(event.target.value)}>
            {list.length === 0 ? (
              <option value="">{t('serverSettings.permissions.noResource')}</option>
            ) : (
              list.map((entry) => (
                <option key={entry.id} value={entry.id}>
                  {optionLabel(entry)}
                </option>
              ))
            )}
          </select>
        </label>
      </div>
      <PermissionOverridesEditor
        title={t('serverSettings.permissions.editorTitle')}
        description={t('serverSettings.permissions.editorBody')}
        rows={rows}
        onChange={setRows}
        onSave={save}
        saving={saving}
        canSave={mayEdit && !loading && loaded && selected !== null}
        resourceLabel={resourceLabel}
        roleOptions={roleOptions}
        memberOptions={memberOptions}
        mayChange={mayChange}
      />
      {loading && <div className="friend-request-empty">{t('serverSettings.permissions.loading')}</div>}
    </div>
  );
}
