import type { NamespaceMessages } from '../../types';

// Texts of the small panels that stand in for the screens of other parts of the
// client until those land; each real screen drops its entries here.
export const standIn = {
  'standIn.profile.logout': 'Log out',
  'standIn.profile.screenShare': 'Screen share',
  'standIn.profile.settings': 'Settings',
  'standIn.serverSettings.pending': 'The roles and permissions of this tab come in a later version.',
} satisfies NamespaceMessages<`standIn.${string}`>;
