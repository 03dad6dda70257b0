// The override rows of one category or channel, loaded when the dialog opens
// in permissions mode. Only a successful load makes the rows savable: after a
// failure the list holds no stored rule, and saving it would wipe them all.
import { useEffect, useState } from 'react';
import { serverApi } from '../../core/api';
import { getApiErrorMessage } from '../../core/i18n';
import { toast } from '../../core/stores';
import { useLatestRequest } from '../shared/useLatestRequest';
import { rowsFromRecords, type OverrideRow } from './overrideRows';

type OverridesLoad = 'idle' | 'loading' | 'loaded' | 'failed';

interface EntityOverrides {
  rows: OverrideRow[];
  setRows: (update: (rows: OverrideRow[]) => OverrideRow[]) => void;
  load: OverridesLoad;
}

/** The dialog is mounted anew for each entity and mode, so one load per mount suffices. */
export function useEntityOverrides(serverId: string, entity: { itemType: 'channel' | 'category'; id: string } | null): EntityOverrides {
  const [rows, setRowsState] = useState<OverrideRow[]>([]);
  const [load, setLoad] = useState<OverridesLoad>(entity ? 'loading' : 'idle');
  const guard = useLatestRequest();
  const itemType = entity?.itemType;
  const id = entity?.id;

  useEffect(() => {
    if (!itemType || !id) return;
    const ticket = guard.begin();
    const read = itemType === 'channel' ? serverApi.getChannelPermissions(serverId, id) : serverApi.getCategoryPermissions(serverId, id);
    read.then(
      (records) => {
        if (!guard.isLatest(ticket)) return;
        setRowsState(rowsFromRecords(records));
        setLoad('loaded');
      },
      (error: unknown) => {
        if (!guard.isLatest(ticket)) return;
        toast.error(getApiErrorMessage(error, 'serverSettings.permissionsLoadFailed'));
        setLoad('failed');
      },
    );
    return () => guard.invalidate();
  }, [guard, serverId, itemType, id]);

  return { rows, setRows: (update) => setRowsState(update), load };
}
