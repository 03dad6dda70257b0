import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';

// The frame of the server settings and the invite lifetimes; the tabs bring the rest of the namespace.
export const serverSettings = {
  'serverSettings.modal.closeAria': 'Close server settings',
  'serverSettings.modal.kicker': 'Server settings',
  'serverSettings.modal.body': 'Manage how this server looks and who may do what in it.',
  'serverSettings.invites.lifetimeUnlimited': 'Permanent',
  'serverSettings.invites.lifetimeExpired': 'Expired',
  'serverSettings.invites.lifetimeDaysHours': ({ days, hours }) => `${paramText(days, '0')}d ${paramText(hours, '0')}h left`,
  'serverSettings.invites.lifetimeHoursMinutes': ({ hours, minutes }) =>
    `${paramText(hours, '0')}h ${paramText(minutes, '0')}m left`,
  'serverSettings.invites.lifetimeMinutes': ({ minutes }) => `${paramText(minutes, '0')}m left`,
} satisfies NamespaceMessages<`serverSettings.${string}`>;
