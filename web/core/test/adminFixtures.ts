// Store set-up shared by the administration, members and workspace component tests.
import { AxiosError, AxiosHeaders } from 'axios';
import type { Channel, Server, User } from '../records';
import { useAuthStore } from '../session';
import { useNotificationStore, useReadStateStore, useServerStore, useToastStore, useVoiceStore, useWorkspaceStore } from '../stores';
import { makeChannel, makeServer } from './storeFactories';

export const me: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

/** A server of the signed-in user's own, or one owned by someone else. */
export function server(id: string, name: string, options: Partial<Server> & { mine?: boolean } = {}): Server {
  const { mine = false, ...overrides } = options;
  return makeServer({ id, name, ownerId: mine ? me.id : 'someone-else', ...overrides });
}

export function channel(id: string, serverId: string, type: Channel['type'] = 'text'): Channel {
  return makeChannel({ id, serverId, type, name: id });
}

export function resetStores(): void {
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useNotificationStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useWorkspaceStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: me, isAuthenticated: true });
}

export function toastTexts(type?: 'success' | 'error' | 'info'): string[] {
  return useToastStore
    .getState()
    .toasts.filter((toast) => !type || toast.type === type)
    .map((toast) => toast.message);
}

/** A failed REST call with the given answer. */
export function apiError(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('Request failed', 'ERR_BAD_REQUEST', config, {}, { status, statusText: '', data, headers: {}, config });
}

/** A REST call that got no answer. */
export function networkError(): AxiosError {
  return new AxiosError('Network Error', 'ERR_NETWORK', { headers: new AxiosHeaders() });
}
