// Every dialog, menu, popover and panel the client can show, by one name each.
// A layer cannot open without a name from this list (the layer hooks and the
// modal frame take one), the page marks what is shown with it, and the
// accessibility walk of the end-to-end suite reads the list: a name it never
// opens fails there, so a new screen cannot stay out of the walk.
export const surfaceNames = [
  // Dialogs
  'legal-document',
  'link-confirmation',
  'report-dialog',
  'image-preview',
  'reaction-details',
  'notification-centre',
  'member-profile',
  'moderation-dialog',
  'user-settings',
  'server-settings',
  'channel-create',
  'channel-settings',
  'create-server',
  'server-exit',
  'invite',
  'conversation-rename',
  'conversation-members',
  'screen-share-picker',
  // Menus and popovers
  'dock-menu',
  'server-menu',
  'channel-menu',
  'voice-user-menu',
  'member-menu',
  'member-popout',
  'presence-menu',
  'reaction-picker',
  'mention-suggestions',
  'slash-commands',
  // Panels
  'update-gate',
  'message-search',
  'pinned-messages',
  'channels',
  'friends',
  'chat',
  'members',
  'inbox',
  'conversation',
  'voice-stage',
  'screen-share',
  'settings-tab',
  'server-settings-tab',
] as const;

export type SurfaceName = (typeof surfaceNames)[number];

/** The attribute that marks a shown surface with its name. */
export const surfaceAttribute = 'data-surface';

/** Props that mark a surface's root element. */
export const surfaceProps = (name: SurfaceName) => ({ [surfaceAttribute]: name });
