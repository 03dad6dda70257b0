// The permission to post system notifications, asked of the shell's facility.
import { isDesktopRuntime } from '../bridge/transport';
import { isNotificationPermissionGranted, notificationPermission, requestNotificationPermission } from '../bridge/notification';

/** True when notifications may be posted, asking the user while the permission is still open. */
export async function ensureNotificationPermission(): Promise<boolean> {
  if (!isDesktopRuntime()) return false;
  try {
    const current = notificationPermission();
    const granted = current === 'default' ? await isNotificationPermissionGranted() : current === 'granted';
    if (granted) return true;
    return (await requestNotificationPermission()) === 'granted';
  } catch {
    return false;
  }
}
