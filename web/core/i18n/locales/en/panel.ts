import type { NamespaceMessages } from '../../types';

// The error state of a panel that failed while drawing.
export const panel = {
  'panel.error.title': 'This panel could not be shown',
  'panel.error.body': 'Something went wrong while drawing it. The rest of the app keeps working.',
  'panel.error.reload': 'Reload panel',
} satisfies NamespaceMessages<`panel.${string}`>;
