// Mounted once by the workspace: shows the settings dialog while it is open.
import { SettingsModal } from './SettingsModal';
import { useSettingsDialogStore } from '../../core/stores/settingsDialogStore';

export function UserSettingsHost() {
  const openTab = useSettingsDialogStore((state) => state.openTab);
  const opening = useSettingsDialogStore((state) => state.opening);
  const close = useSettingsDialogStore((state) => state.close);
  if (openTab === null) return null;
  return <SettingsModal key={opening} initialTab={openTab} onClose={close} />;
}
