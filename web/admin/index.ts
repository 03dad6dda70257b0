// What the rest of the client uses of server administration.
export { EmptyServerShell } from './create/EmptyServerShell';
export { ServerDock, type ServerDockProps } from './dock/ServerDock';
export { ChannelSidebar, type ChannelSidebarProps } from './sidebar/ChannelSidebar';
