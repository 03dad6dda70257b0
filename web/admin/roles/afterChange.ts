// After a change the service accepted, the tab reloads the server. A failing
// reload is reported as that, never as a failed change.
import { translate } from '../../core/i18n';
import { toast } from '../../core/stores';

export async function refreshAfterChange(onRefreshData: () => Promise<void>): Promise<void> {
  try {
    await onRefreshData();
  } catch {
    toast.error(translate('serverSettings.rolesRefreshFailed'));
  }
}
