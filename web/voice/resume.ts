// The room the page was in, kept in session storage so a reload rejoins it.
import type { VoiceResumeEntry } from '../core/services';
import { voiceResumeKey } from '../core/session';

export type { VoiceResumeEntry };

function storage(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

const isText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

export function writeVoiceResume(entry: VoiceResumeEntry): void {
  try {
    storage()?.setItem(voiceResumeKey, JSON.stringify(entry));
  } catch {
    // without the entry a reload simply does not rejoin
  }
}

export function clearVoiceResume(): void {
  try {
    storage()?.removeItem(voiceResumeKey);
  } catch {
    // nothing to clear then
  }
}

export function readVoiceResume(): VoiceResumeEntry | null {
  try {
    const raw = storage()?.getItem(voiceResumeKey);
    if (!raw) return null;
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null) return null;
    const { scope, roomId, serverId } = parsed as Record<string, unknown>;
    if ((scope !== 'channel' && scope !== 'conversation') || !isText(roomId)) return null;
    return { scope, roomId, serverId: isText(serverId) ? serverId : null };
  } catch {
    return null;
  }
}
