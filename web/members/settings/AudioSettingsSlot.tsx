// The audio tab of the dialog: the voice subsystem's own settings screen.
import { AudioSettingsTab } from '../../voice/settings/AudioSettingsTab';

export function AudioSettingsSlot() {
  return <AudioSettingsTab />;
}
