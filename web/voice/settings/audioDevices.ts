// Reading the audio devices for the settings: the lists, the one microphone
// request that unlocks their labels, and forgetting a stored device that is gone.
import { translate } from '../../core/i18n';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { toast } from '../../core/stores/toastStore';

export interface AudioDeviceLists {
  inputs: MediaDeviceInfo[];
  outputs: MediaDeviceInfo[];
}

type Devices = Pick<MediaDevices, 'enumerateDevices' | 'getUserMedia'>;

function mediaDevices(): Devices | null {
  return typeof navigator !== 'undefined' && navigator.mediaDevices ? navigator.mediaDevices : null;
}

/** Asks once for the default microphone and stops it at once: a granted request makes the labels readable. */
async function unlockDeviceLabels(devices: Devices | null = mediaDevices()): Promise<boolean> {
  try {
    if (!devices) return false;
    const stream = await devices.getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
    return true;
  } catch {
    return false;
  }
}

async function enumerate(devices: Devices): Promise<AudioDeviceLists> {
  const all = await devices.enumerateDevices();
  return { inputs: all.filter((device) => device.kind === 'audioinput'), outputs: all.filter((device) => device.kind === 'audiooutput') };
}

const needsUnlock = (inputs: MediaDeviceInfo[]) => inputs.length === 0 || inputs.every((device) => device.label.trim() === '');

interface RefreshHooks {
  setPending: (pending: boolean) => void;
  setLists: (lists: AudioDeviceLists) => void;
}

/**
 * Reads both lists and drops a stored device that is gone. An empty list drops
 * nothing: a headset re-enumerating shows none for a moment, and forgetting the
 * choice then would lose it for good.
 */
export async function refreshAudioDevices(hooks: RefreshHooks, devices: Devices | null = mediaDevices()): Promise<void> {
  try {
    if (!devices) throw new Error('media devices are not available');
    let lists = await enumerate(devices);
    if (needsUnlock(lists.inputs)) {
      hooks.setPending(true);
      if (await unlockDeviceLabels(devices)) lists = await enumerate(devices);
    }
    hooks.setLists(lists);
    const settings = useSettingsStore.getState();
    const gone = (id: string | null, list: MediaDeviceInfo[]) => id !== null && list.length > 0 && !list.some((device) => device.deviceId === id);
    if (gone(settings.micDeviceId, lists.inputs)) settings.setMicDeviceId(null);
    if (gone(settings.outputDeviceId, lists.outputs)) settings.setOutputDeviceId(null);
  } catch (error) {
    console.warn('[voice] audio devices could not be read', error);
    toast.error(translate('settings.toast.devicesReadFailed'));
  } finally {
    hooks.setPending(false);
  }
}
