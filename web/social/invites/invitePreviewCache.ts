// Invite previews by code, shared by every invite card of the page. Only
// previews that loaded are kept; they stay until the page reloads.
import type { InvitePreview } from '../../core/records';

const previews = new Map<string, InvitePreview>();

export const invitePreviewCache = {
  get: (code: string): InvitePreview | undefined => previews.get(code),
  set: (code: string, preview: InvitePreview): void => {
    previews.set(code, preview);
  },
  /** For tests only: the page's lifetime starts over. */
  clear: (): void => previews.clear(),
};
