// What one participant card of the voice stage shows, from the stores' records.
import { avatarInitial } from '../core/format';
import type { DictionaryKey } from '../core/i18n';
import type { ServerMember, User, VoiceParticipant } from '../core/records';

interface StageCardInput {
  participant: VoiceParticipant;
  me: Pick<User, 'id' | 'avatarUrl'> | null;
  members: readonly Pick<ServerMember, 'userId' | 'avatarUrl'>[];
  localMutedIds: readonly string[];
}

interface StageCard {
  avatarUrl: string | null;
  /** The first visible character of the name, for a tile without a picture. */
  initial: string;
  speaking: boolean;
  locallyMuted: boolean;
  stateKey: DictionaryKey;
  noteKey: DictionaryKey;
}

export function stageCardOf({ participant, me, members, localMutedIds }: StageCardInput): StageCard {
  const isMe = !!me && me.id === participant.userId;
  const avatarUrl =
    participant.avatarUrl || members.find((member) => member.userId === participant.userId)?.avatarUrl || (isMe ? me.avatarUrl : null) || null;
  const locallyMuted = !isMe && localMutedIds.includes(participant.userId);
  const speaking = participant.isSpeaking && !participant.isMuted && !locallyMuted;
  const stateKey: DictionaryKey = speaking
    ? 'voice.view.stateSpeaking'
    : locallyMuted
      ? 'voice.view.stateLocallyMuted'
      : participant.isMuted
        ? 'voice.view.stateMicOff'
        : 'voice.view.stateReady';
  const noteKey: DictionaryKey = locallyMuted ? 'voice.view.noteOnlyYouMuted' : participant.isMuted ? 'voice.view.noteMicOff' : 'voice.view.noteLineOpen';
  return { avatarUrl, initial: avatarInitial(participant.displayName), speaking, locallyMuted, stateKey, noteKey };
}
