// Leaves that did not reach the service, kept in local storage and sent again,
// so the service does not keep the user in a room they left. Each entry belongs
// to the user who left: it is sent only while that user is signed in, with
// their own token (a signed-out flush would end in a forced log-out and a
// reload, and another user's token would remove the wrong person).
import axios from 'axios';
import { routes, sendForNothing } from '../core/api';
import { useAuthStore } from '../core/session';
import type { VoiceScope } from '../core/stores/voiceStore';

export interface PendingVoiceLeave {
  scope: VoiceScope;
  roomId: string;
  /** The user who left. */
  userId: string;
}

export const pendingLeavesKey = 'quorvel.voice.pendingLeaves';
export const pendingLeaveFlushDelayMs = 500;

const flush = {
  timer: null as ReturnType<typeof setTimeout> | null,
  running: false,
  rerun: false,
  initialised: false,
  stopFollowingSignIn: null as (() => void) | null,
};

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

const isText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

function toEntry(value: unknown): PendingVoiceLeave | null {
  if (typeof value !== 'object' || value === null) return null;
  const { scope, roomId, userId } = value as Record<string, unknown>;
  if ((scope !== 'channel' && scope !== 'conversation') || !isText(roomId) || !isText(userId)) return null;
  return { scope, roomId, userId };
}

const sameEntry = (a: PendingVoiceLeave, b: PendingVoiceLeave) =>
  a.scope === b.scope && a.roomId === b.roomId && a.userId === b.userId;

/** The stored queue, oldest first; anything unreadable counts as empty. */
export function readPendingVoiceLeaves(): PendingVoiceLeave[] {
  try {
    const raw = storage()?.getItem(pendingLeavesKey);
    if (!raw) return [];
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.map(toEntry).filter((entry): entry is PendingVoiceLeave => entry !== null);
  } catch {
    return [];
  }
}

export function writePendingVoiceLeaves(list: PendingVoiceLeave[]): void {
  try {
    const target = storage();
    if (!target) return;
    if (list.length === 0) target.removeItem(pendingLeavesKey);
    else target.setItem(pendingLeavesKey, JSON.stringify(list));
  } catch {
    // storage full or refused: the leave is lost, as it would be without a queue
  }
}

function signedInUserId(): string | null {
  const { isAuthenticated, user } = useAuthStore.getState();
  return isAuthenticated && user ? user.id : null;
}

/** Queues a leave of the signed-in user; without one there is nobody to send it for. */
export function queuePendingVoiceLeave(leave: { scope: VoiceScope; roomId: string }): void {
  const userId = signedInUserId();
  if (!userId || !isText(leave.roomId)) return;
  const entry = { scope: leave.scope, roomId: leave.roomId, userId };
  writePendingVoiceLeaves([...readPendingVoiceLeaves().filter((other) => !sameEntry(other, entry)), entry]);
  schedulePendingLeaveFlush();
}

/** A join of a room makes a queued leave of it stale: sent later, it would remove the user again. */
export function withdrawPendingVoiceLeave(leave: { scope: VoiceScope; roomId: string }): void {
  const userId = signedInUserId();
  if (!userId) return;
  const entry = { ...leave, userId };
  const stored = readPendingVoiceLeaves();
  const kept = stored.filter((other) => !sameEntry(other, entry));
  if (kept.length !== stored.length) writePendingVoiceLeaves(kept);
}

export function schedulePendingLeaveFlush(): void {
  if (!isOnline() || flush.timer !== null) return;
  flush.timer = setTimeout(() => {
    flush.timer = null;
    void flushPendingVoiceLeaves();
  }, pendingLeaveFlushDelayMs);
}

/** Posts one leave: done when the service took it or refused it (4xx); kept when it could not answer. */
export async function sendVoiceLeave(entry: { scope: VoiceScope; roomId: string }): Promise<boolean> {
  try {
    if (entry.scope === 'channel') await sendForNothing(routes.voice.leaveChannel, { channelId: entry.roomId });
    else await sendForNothing(routes.voice.leaveConversation, { conversationId: entry.roomId });
    return true;
  } catch (error) {
    const status = axios.isAxiosError(error) ? error.response?.status : undefined;
    return status !== undefined && status >= 400 && status < 500;
  }
}

/** Sends the signed-in user's queued leaves in order, stopping at the first one the service could not take. */
export async function flushPendingVoiceLeaves(): Promise<void> {
  if (!isOnline()) return;
  if (flush.running) {
    flush.rerun = true;
    return;
  }
  flush.running = true;
  try {
    const userId = signedInUserId();
    if (!userId) return;
    for (const entry of readPendingVoiceLeaves().filter((leave) => leave.userId === userId)) {
      // The user may have signed out (or another signed in) while a leave was on its way.
      if (signedInUserId() !== userId) break;
      if (!(await sendVoiceLeave(entry))) break;
      writePendingVoiceLeaves(readPendingVoiceLeaves().filter((other) => !sameEntry(other, entry)));
    }
  } finally {
    flush.running = false;
    if (flush.rerun) {
      flush.rerun = false;
      schedulePendingLeaveFlush();
    }
  }
}

/** Once per page: flush now, when the page comes back online, and whenever a user signs in. */
export function initPendingVoiceLeaves(events: Pick<EventTarget, 'addEventListener'> | null = typeof window === 'undefined' ? null : window): void {
  if (flush.initialised) return;
  flush.initialised = true;
  events?.addEventListener?.('online', () => void flushPendingVoiceLeaves());
  flush.stopFollowingSignIn = useAuthStore.subscribe((state, previous) => {
    if (state.isAuthenticated && state.user && (state.user.id !== previous.user?.id || !previous.isAuthenticated)) {
      void flushPendingVoiceLeaves();
    }
  });
  void flushPendingVoiceLeaves();
}

/** Back to a page that never flushed (tests). */
export function resetLeaveQueueState(): void {
  if (flush.timer !== null) clearTimeout(flush.timer);
  flush.stopFollowingSignIn?.();
  Object.assign(flush, { timer: null, running: false, rerun: false, initialised: false, stopFollowingSignIn: null });
}
