// Mounted once by the workspace: shows the settings dialog while it is open.
import { SettingsModal } from './SettingsModal';
import { useUserSettingsStore } from '../../core/stores/userSettingsStore';

export function UserSettingsHost() {
  const openTab = useUserSettingsStore((state) => state.openTab);
  const opening = useUserSettingsStore((state) => state.opening);
  const close = useUserSettingsStore((state) => state.close);
  if (openTab === null) return null;
  return <SettingsModal key={opening} initialTab={openTab} onClose={close} />;
}
