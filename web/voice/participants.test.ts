import { beforeEach, describe, expect, it } from 'vitest';
import { useAuthStore } from '../core/session';
import { useVoiceStore } from '../core/stores';
import { makeParticipant } from '../core/test/storeFactories';
import { ConnectionQuality } from './media/livekit';
import { mapConnectionQuality, toInitialVoiceParticipant, toRoomVoiceParticipant } from './participants';
import { FakeRemoteParticipant } from './testing/fakeLivekit';

const me = { id: 'me', username: 'me', displayName: 'Me', email: 'me@quorvel.test', isPlatformAdmin: false, avatarUrl: 'https://cdn.test/me.png', status: 'online' as const, allowDirectMessagesFromNonFriends: true };

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  useAuthStore.setState({ user: me, isAuthenticated: true });
});

describe('participants', () => {
  it.each([
    ['a listed entry', { userId: 'u', displayName: 'Una', avatarUrl: 'a.png' }, 'Una', 'a.png'],
    ['one without an avatar', { userId: 'u', displayName: 'Una' }, 'Una', null],
    ['one with a blank name', { userId: 'u', displayName: '  ', avatarUrl: null }, 'u', null],
  ])('makes %s a full record in the field order', (_name, entry, displayName, avatarUrl) => {
    const participant = toInitialVoiceParticipant(entry as never);
    expect(Object.keys(participant)).toEqual(['userId', 'displayName', 'avatarUrl', 'isMuted', 'isSpeaking', 'isScreenSharing', 'screenShareLabel']);
    expect(participant).toEqual({ userId: 'u', displayName, avatarUrl, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null });
  });

  it('takes the avatar from the room list, then the active channel, then the own profile', () => {
    useVoiceStore.getState().setActiveChannel('c');
    useVoiceStore.getState().setChannelParticipantsSnapshot(['c'], { c: [makeParticipant({ userId: 'b', avatarUrl: 'b-channel.png' })] });
    useVoiceStore.setState({ participants: [makeParticipant({ userId: 'a', avatarUrl: 'a-room.png' })] });
    const avatarOf = (identity: string) => toRoomVoiceParticipant(new FakeRemoteParticipant(identity)).avatarUrl;
    expect([avatarOf('a'), avatarOf('b'), avatarOf('me'), avatarOf('x')]).toEqual(['a-room.png', 'b-channel.png', me.avatarUrl, null]);
  });

  it('names a nameless media participant by identity and reads its microphone flag', () => {
    const participant = new FakeRemoteParticipant('x', { name: '', microphoneMuted: true });
    expect(toRoomVoiceParticipant(participant)).toMatchObject({ userId: 'x', displayName: 'x', isMuted: true, isSpeaking: false });
  });

  it.each([
    [ConnectionQuality.Excellent, 'excellent'],
    [ConnectionQuality.Good, 'good'],
    [ConnectionQuality.Poor, 'poor'],
    [ConnectionQuality.Lost, 'lost'],
    [ConnectionQuality.Unknown, 'unknown'],
    ['something new', 'unknown'],
  ])('maps the quality %s to %s', (quality, expected) => {
    expect(mapConnectionQuality(quality)).toBe(expected);
  });
});
