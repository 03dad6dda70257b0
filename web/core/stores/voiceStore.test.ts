import { beforeEach, describe, expect, it } from 'vitest';
import { makeParticipant } from '../test/storeFactories';
import { defaultScreenSharePreferences, useVoiceStore, type ScreenShareInfo } from './voiceStore';

const store = () => useVoiceStore.getState();
const userIds = (list: { userId: string }[] | undefined) => list?.map((entry) => entry.userId);

function share(userId: string): ScreenShareInfo {
  return { userId, displayName: userId, label: 'Screen', surfaceLabel: 'Monitor', isLocal: false, videoTrack: null, audioTrack: null };
}

beforeEach(() => {
  store().resetAll();
});

describe('room participants', () => {
  it('setParticipants also writes the active channel\u2019s list, as copies', () => {
    store().setActiveChannel('voice-1');
    const given = [makeParticipant({ userId: 'a' })];
    store().setParticipants(given);
    given[0]!.displayName = 'changed by the caller';

    expect(userIds(store().channelParticipants['voice-1'])).toEqual(['a']);
    expect(store().participants[0]?.displayName).toBe('Name a');
  });

  it('setActiveConversation and setActiveChannel switch the scope and clear the other id', () => {
    store().setActiveChannel('voice-1');
    store().setActiveConversation('conv-1');
    expect(store()).toMatchObject({ activeScope: 'conversation', activeConversationId: 'conv-1', activeChannelId: null });
    store().setActiveConversation(null);
    expect(store().activeScope).toBeNull();
  });

  it('addParticipant of a listed user moves them to the end with the new record, in both lists', () => {
    store().setActiveConversation('conv-1');
    store().setParticipants([makeParticipant({ userId: 'a' }), makeParticipant({ userId: 'b' })]);
    store().addParticipant(makeParticipant({ userId: 'a', isMuted: true }));

    expect(userIds(store().participants)).toEqual(['b', 'a']);
    expect(store().participants[1]?.isMuted).toBe(true);
    expect(userIds(store().conversationParticipants['conv-1'])).toEqual(['b', 'a']);
  });

  it('updateParticipant merges into the room list, starting it from the participants when it is absent', () => {
    store().setParticipants([makeParticipant({ userId: 'a' })]);
    store().setActiveChannel('voice-1');
    store().updateParticipant('a', { isSpeaking: true });
    expect(store().participants[0]?.isSpeaking).toBe(true);
    expect(store().channelParticipants['voice-1']?.[0]?.isSpeaking).toBe(true);

    const before = useVoiceStore.getState();
    store().updateParticipant('nobody', { isSpeaking: true });
    expect(useVoiceStore.getState()).toBe(before);
  });

  it('removeParticipant drops the user from both lists and from the screen shares, clearing the enlarged share', () => {
    store().setActiveChannel('voice-1');
    store().setParticipants([makeParticipant({ userId: 'a' }), makeParticipant({ userId: 'b' })]);
    store().setScreenShares([share('a'), share('b')]);
    store().setActiveScreenShare('a');

    store().removeParticipant('a');

    expect(userIds(store().participants)).toEqual(['b']);
    expect(userIds(store().channelParticipants['voice-1'])).toEqual(['b']);
    expect(userIds(store().screenShares)).toEqual(['b']);
    expect(store().activeScreenShareUserId).toBeNull();
  });

  it('updateUserProfile renames the user everywhere, including their screen share', () => {
    store().setParticipants([makeParticipant({ userId: 'a' })]);
    store().upsertChannelParticipant('voice-2', makeParticipant({ userId: 'a' }));
    store().upsertConversationParticipant('conv-1', makeParticipant({ userId: 'a' }));
    store().setScreenShares([share('a')]);

    store().updateUserProfile('a', { displayName: 'New', avatarUrl: 'new.png' });

    for (const entry of [store().participants[0], store().channelParticipants['voice-2']?.[0], store().conversationParticipants['conv-1']?.[0]]) {
      expect(entry).toMatchObject({ displayName: 'New', avatarUrl: 'new.png' });
    }
    expect(store().screenShares[0]?.displayName).toBe('New');
  });
});

describe('other rooms', () => {
  it('a snapshot sets the given ids (empty when the map has none) and keeps the others', () => {
    store().upsertChannelParticipant('kept', makeParticipant({ userId: 'k' }));
    store().upsertChannelParticipant('cleared', makeParticipant({ userId: 'c' }));
    store().setChannelParticipantsSnapshot(['fresh', 'cleared'], { fresh: [makeParticipant({ userId: 'f' })], ignored: [makeParticipant()] });

    expect(userIds(store().channelParticipants.kept)).toEqual(['k']);
    expect(userIds(store().channelParticipants.fresh)).toEqual(['f']);
    expect(store().channelParticipants.cleared).toEqual([]);
    expect(store().channelParticipants.ignored).toBeUndefined();
  });

  it('upsert moves a user to the end; remove takes them out', () => {
    store().upsertConversationParticipant('c', makeParticipant({ userId: 'a' }));
    store().upsertConversationParticipant('c', makeParticipant({ userId: 'b' }));
    store().upsertConversationParticipant('c', makeParticipant({ userId: 'a' }));
    expect(userIds(store().conversationParticipants.c)).toEqual(['b', 'a']);
    store().removeConversationParticipant('c', 'b');
    store().removeChannelParticipant('nowhere', 'b');
    expect(userIds(store().conversationParticipants.c)).toEqual(['a']);
  });
});

describe('screen shares and resets', () => {
  it('setScreenShares keeps the enlarged share only while that user still shares', () => {
    store().setScreenShares([share('a')]);
    store().setActiveScreenShare('a');
    store().setScreenShares([share('a'), share('b')]);
    expect(store().activeScreenShareUserId).toBe('a');
    store().setScreenShares([share('b')]);
    expect(store().activeScreenShareUserId).toBeNull();
  });

  function fillEverything() {
    store().setActiveChannel('voice-1');
    store().setParticipants([makeParticipant({ userId: 'a' })]);
    store().upsertConversationParticipant('conv-1', makeParticipant({ userId: 'b' }));
    store().setMuted(true);
    store().setServerMuted(true);
    store().setDeafened(true);
    store().setConnecting(true);
    store().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: true });
    store().setConnectionQuality('good');
    store().setScreenShares([share('a')]);
    store().setActiveScreenShare('a');
    store().setScreenShareModalOpen(true);
    store().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: true, contentHint: 'motion' });
  }

  it('resetConnection returns the room to its start but keeps who is in each channel and call', () => {
    fillEverything();
    const channels = store().channelParticipants;
    const calls = store().conversationParticipants;

    store().resetConnection();

    expect(store()).toMatchObject({
      activeScope: null,
      activeChannelId: null,
      room: null,
      participants: [],
      isMuted: false,
      isServerMuted: false,
      isDeafened: false,
      connecting: false,
      canPublishMicrophone: false,
      connectionQuality: 'unknown',
      screenShares: [],
      activeScreenShareUserId: null,
      screenShareModalOpen: false,
      screenSharePreferences: defaultScreenSharePreferences,
    });
    expect(store().channelParticipants).toBe(channels);
    expect(store().conversationParticipants).toBe(calls);
  });

  it('resetAll clears the other rooms too', () => {
    fillEverything();
    store().resetAll();
    expect(store().channelParticipants).toEqual({});
    expect(store().conversationParticipants).toEqual({});
  });
});
