// Test helpers of the workspace screen: the voice services as spies, the
// stores emptied between tests, and probes that stand in for the panels and
// keep the props the page gave them.
import { vi } from 'vitest';
import type { User } from '../core/records';
import { bindServices, type VoiceResumeEntry } from '../core/services';
import { resetSessionStores } from '../core/session/resetRegistry';
import { useAuthStore } from '../core/session';
import { useNotificationStore, useToastStore } from '../core/stores';

export { apiError, fakeApi, fakeHub, resetFakeApi, type FakeWorld } from './fakeWorkspaceApi';
export { panelProps, propsOf } from './panelProbe';

export interface VoiceSpies {
  readVoiceResume: ReturnType<typeof vi.fn<() => VoiceResumeEntry | null>>;
  joinVoiceChannel: ReturnType<typeof vi.fn<(channelId: string) => Promise<void>>>;
  joinConversationVoice: ReturnType<typeof vi.fn<(conversationId: string) => Promise<void>>>;
  leaveVoiceChannel: ReturnType<typeof vi.fn<() => Promise<void>>>;
}

/** Binds spies into the voice slots; call the returned function to put the old ones back. */
export function bindVoiceSpies(): { voice: VoiceSpies; unbind: () => void } {
  const voice: VoiceSpies = {
    readVoiceResume: vi.fn(() => null),
    joinVoiceChannel: vi.fn(async () => {}),
    joinConversationVoice: vi.fn(async () => {}),
    leaveVoiceChannel: vi.fn(async () => {}),
  };
  return { voice, unbind: bindServices(voice) };
}

const signedInUser: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

/** Empty stores, no toasts, the test user signed in. */
export function resetStores(): void {
  resetSessionStores();
  useNotificationStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: signedInUser, isAuthenticated: true });
}

export function toastsShown(): Array<{ type: string; message: string }> {
  return useToastStore.getState().toasts.map(({ type, message }) => ({ type, message }));
}

