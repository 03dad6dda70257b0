// Voice sessions: joining a room of a voice channel or a conversation call,
// leaving it, switching between rooms, deafen and server mute.
//
// Every join and every leave takes a new generation. A join checks after each
// await that its generation is still the newest; when it is not (a double
// click, another room chosen, a leave meanwhile) it tears down what it created
// itself, so no older room stays connected and no microphone stays live.
import { currentSessionGeneration, useAuthStore } from '../core/session';
import { refetchVoiceOccupancy, useVoiceStore } from '../core/stores';
import type { VoiceScope } from '../core/stores/voiceStore';
import { toast } from '../core/stores/toastStore';
import { translate } from '../core/i18n';
import type { VoiceJoinResponse } from '../core/records';
import { cancelAudioUnlock, ensureRoomAudioPlays } from './audioUnlock';
import { flushPendingVoiceLeaves, queuePendingVoiceLeave, sendVoiceLeave, withdrawPendingVoiceLeave } from './leaveQueue';
import { asClientRoom, type MediaRoom } from './media/livekit';
import {
  createMicrophoneTrack,
  detachMicrophoneCapture,
  stopCarriedMicrophone,
  stopLocalTrack,
  stopMediaTrack,
  type CarriedMicrophone,
  isServerMutedInActiveChannel,
  publishMicrophone,
  refreshMicrophonePipeline,
  releaseMicrophone,
  resetMicrophoneState,
  syncMicrophoneEnabled,
  withMicrophonePublication,
} from './microphone';
import { findServerIdOfChannel, mapConnectionQuality, syncParticipantFlags, toInitialVoiceParticipant, toRoomVoiceParticipant } from './participants';
import { attachRemoteAudio, detachAllRemoteAudio, detachRemoteAudio } from './playback';
import { clearVoiceResume, writeVoiceResume } from './resume';
import { admitRemoteParticipant, registerParticipantHandlers, registerRoomHandlers } from './roomEvents';
import { refreshScreenShares, registerScreenShareHandlers, stopScreenShareFor } from './screenShare';
import { disposeNoiseSuppressor } from './noiseSuppressor';
import { voiceRuntime } from './runtime';
import { playVoiceSound } from './sounds';
import { startLocalSpeakingMonitor, stopLocalSpeakingMonitor } from './speakingMonitor';

interface VoiceTarget {
  scope: VoiceScope;
  roomId: string;
}

/** Thrown inside a join that a newer join or a leave overtook. */
class OvertakenJoin extends Error {
  constructor() {
    super('voice join overtaken');
  }
}

/**
 * One run of a join. The media client ends a room it could not connect (a full
 * room, an expired token, no media server) with Disconnected before connect()
 * rejects: until the join has finished, that is the join failing, not a dropped call.
 */
class JoinAttempt {
  finished = false;
  dropped = false;

  constructor(readonly generation: number) {}

  readonly stillCurrent = (): boolean => voiceRuntime.joinGeneration === this.generation;

  /** The room went away before the join finished. */
  ensureConnected(): void {
    if (this.dropped) throw new Error('the media connection closed while joining');
  }
}

/** The newest join still under way, so a repeated request for the same room joins it instead of racing it. */
let pendingJoin: { generation: number; target: VoiceTarget; done: Promise<void> } | null = null;

const sameTarget = (a: VoiceTarget | null | undefined, b: VoiceTarget) => !!a && a.scope === b.scope && a.roomId === b.roomId;

function isActive(target: VoiceTarget): boolean {
  const voice = useVoiceStore.getState();
  if (voice.activeScope !== target.scope) return false;
  return (target.scope === 'channel' ? voice.activeChannelId : voice.activeConversationId) === target.roomId;
}

async function postLeave(target: VoiceTarget): Promise<void> {
  if (!(await sendVoiceLeave(target))) queuePendingVoiceLeave(target);
}

function setActiveVoiceTarget(target: VoiceTarget, canPublishMicrophone: boolean): void {
  const voice = useVoiceStore.getState();
  if (target.scope === 'channel') {
    voice.setActiveChannel(target.roomId);
    voice.setMuted(isServerMutedInActiveChannel());
  } else {
    voice.setActiveConversation(target.roomId);
    voice.setMuted(false);
  }
  if (!canPublishMicrophone) voice.setMuted(true);
}

function markOwnMicrophoneOff(): void {
  const voice = useVoiceStore.getState();
  voice.setMuted(true);
  const userId = useAuthStore.getState().user?.id;
  if (userId) voice.updateParticipant(userId, { isMuted: true, isSpeaking: false });
}

async function startMicrophone(room: MediaRoom, stillCurrent: () => boolean): Promise<void> {
  const carried = takeCarriedMicrophone();
  const track = carried?.capture ?? (await createMicrophoneTrack());
  // A carried capture goes with what was built on it.
  const dropCapture = () => (carried ? stopCarriedMicrophone(carried) : stopLocalTrack(track));
  if (!stillCurrent() || voiceRuntime.currentRoom !== room) {
    dropCapture();
    throw new OvertakenJoin();
  }
  let captured = track;
  if (voiceRuntime.currentLocalAudioTrack) {
    // A sync during the capture (a push-to-talk press, say) captured one already: keep that one.
    dropCapture();
    captured = voiceRuntime.currentLocalAudioTrack;
  } else {
    voiceRuntime.currentLocalAudioTrack = track;
  }
  // A sync started by a press during the capture may be publishing already: take turns with it.
  await withMicrophonePublication(async () => {
    const carriedHere = carried && captured === carried.capture ? carried : null;
    if (!voiceRuntime.currentPublishedAudioTrack) await publishMicrophone(room, carriedHere);
    else if (carriedHere) stopMediaTrack(carriedHere.processed);
  });
  if (!stillCurrent()) throw new OvertakenJoin();
  await refreshMicrophonePipeline();
  await syncMicrophoneEnabled();
  syncParticipantFlags(room.localParticipant);
  if (typeof MediaStream !== 'undefined') startLocalSpeakingMonitor(new MediaStream([captured.mediaStreamTrack]), room.localParticipant.identity);
}

/** The microphone steps of a join; a failure leaves the session listening only. */
async function joinMicrophone(room: MediaRoom, canPublish: boolean, attempt: JoinAttempt): Promise<void> {
  const { stillCurrent } = attempt;
  if (!canPublish) {
    markOwnMicrophoneOff();
    toast.info(translate('voice.service.joinNoSpeak'));
    return;
  }
  try {
    await startMicrophone(room, stillCurrent);
  } catch (error) {
    if (error instanceof OvertakenJoin || !stillCurrent()) throw new OvertakenJoin();
    attempt.ensureConnected();
    console.warn('[voice] microphone publish skipped', error);
    await releaseMicrophone(room);
    markOwnMicrophoneOff();
    toast.info(translate('voice.service.joinMicFailed'));
  }
}

/** What a switch of rooms carries over from the room it left, until the next room takes it. */
let carriedMicrophone: CarriedMicrophone | null = null;

function takeCarriedMicrophone(): CarriedMicrophone | null {
  const carried = carriedMicrophone;
  carriedMicrophone = null;
  if (!carried || carried.capture.mediaStreamTrack.readyState === 'live') return carried;
  stopCarriedMicrophone(carried);
  return null;
}

function stopCarriedCapture(): void {
  const carried = carriedMicrophone;
  carriedMicrophone = null;
  if (carried) stopCarriedMicrophone(carried);
}

/** The room dropped the session by itself: back to idle, without a leave call, keeping the resume entry. */
function onRoomDropped(room: MediaRoom): void {
  voiceRuntime.joinGeneration += 1;
  pendingJoin = null;
  stopLocalSpeakingMonitor();
  detachAllRemoteAudio(room);
  void releaseMicrophone(room);
  disposeNoiseSuppressor();
  resetMicrophoneState();
  cancelAudioUnlock();
  const lost = useVoiceStore.getState();
  lost.resetConnection();
  forgetOwnEntry(lost.activeScope, lost.activeChannelId ?? lost.activeConversationId);
  // The room's own list may have emptied the channel's as it went, after the
  // hub's reconnect had fetched who is there: show what the service lists now.
  const serverId = lost.activeScope === 'channel' ? findServerIdOfChannel(lost.activeChannelId) : null;
  if (serverId) {
    const session = currentSessionGeneration();
    void refetchVoiceOccupancy(serverId, () => session === currentSessionGeneration()).catch(() => undefined);
  }
  voiceRuntime.currentRoom = null;
  toast.info(translate('voice.service.connectionLost'));
}

/**
 * The room's list keeps the page's own entry after a dropped session, and a
 * service that restarted meanwhile never sends the event that would take it
 * out: the page has no session there any more, so its entry goes now.
 */
function forgetOwnEntry(scope: 'channel' | 'conversation' | null, roomId: string | null): void {
  const ownId = useAuthStore.getState().user?.id;
  if (!ownId || !roomId) return;
  const voice = useVoiceStore.getState();
  if (scope === 'channel') voice.removeChannelParticipant(roomId, ownId);
  if (scope === 'conversation') voice.removeConversationParticipant(roomId, ownId);
}

async function disconnectQuietly(room: MediaRoom, { stopTracks = true } = {}): Promise<void> {
  try {
    await room.disconnect(stopTracks);
  } catch {
    // a room that cannot say goodbye is gone all the same
  }
}

async function runJoin(
  target: VoiceTarget,
  request: () => Promise<VoiceJoinResponse>,
  failureText: string,
  generation: number,
): Promise<void> {
  const attempt = new JoinAttempt(generation);
  const { stillCurrent } = attempt;
  // Switching rooms: the old one is left silently; its goodbye to the media server runs on meanwhile.
  const leftBehind = voiceRuntime.currentRoom ? (await leaveRoom({ playSound: false }, { switching: true })).left : null;
  if (!stillCurrent()) {
    await settleLeftBehind(leftBehind, false);
    return;
  }
  withdrawPendingVoiceLeave(target);

  const voice = useVoiceStore.getState();
  voice.setConnecting(true);
  voice.setConnectionQuality('unknown');
  let room: MediaRoom | null = null;
  let answered = false;
  try {
    const answer = await request();
    answered = true;
    if (!stillCurrent()) throw new OvertakenJoin();
    const canPublishMicrophone = answer.canPublishMicrophone ?? true;
    const canShareScreen = answer.canShareScreen ?? target.scope === 'channel';

    await voiceRuntime.client.prepare?.();
    if (!stillCurrent()) throw new OvertakenJoin();
    room = voiceRuntime.client.createRoom();
    voiceRuntime.currentRoom = room;
    voice.setRoom(asClientRoom(room));
    voice.setSessionPublishCapabilities({ canPublishMicrophone, canShareScreen });
    setActiveVoiceTarget(target, canPublishMicrophone);
    voice.setParticipants((Array.isArray(answer.participants) ? answer.participants : []).map(toInitialVoiceParticipant));

    registerRoomHandlers(room, {
      onDropped: (dropped) => {
        if (attempt.finished) onRoomDropped(dropped);
        else attempt.dropped = true;
      },
    });
    registerScreenShareHandlers(room);
    await room.connect(answer.url, answer.token);
    if (!stillCurrent()) throw new OvertakenJoin();
    attempt.ensureConnected();
    writeVoiceResume({
      scope: target.scope,
      roomId: target.roomId,
      serverId: target.scope === 'channel' ? findServerIdOfChannel(target.roomId) : null,
    });

    const local = room.localParticipant;
    voice.addParticipant(toRoomVoiceParticipant(local));
    registerParticipantHandlers(local);
    syncParticipantFlags(local);
    voice.setConnectionQuality(mapConnectionQuality(local.connectionQuality));

    await joinMicrophone(room, canPublishMicrophone, attempt);
    if (!stillCurrent()) throw new OvertakenJoin();
    attempt.ensureConnected();

    for (const participant of room.remoteParticipants.values()) admitRemoteParticipant(participant);
    refreshScreenShares(room);
    ensureRoomAudioPlays(room);
    playVoiceSound('join');
    attempt.finished = true;
  } catch (error) {
    await settleLeftBehind(leftBehind, answered);
    if (error instanceof OvertakenJoin || !stillCurrent()) {
      await abandonJoin(target, room, answered);
      return;
    }
    await rollBackJoin(target, room, failureText, error);
  } finally {
    if (stillCurrent()) {
      // A capture carried over that this join did not take (no right to speak, a failure) is not left open.
      stopCarriedCapture();
      useVoiceStore.getState().setConnecting(false);
    }
  }
}

/**
 * A switch posts no leave of the room it left: the service's join takes the
 * user out of any other room, in order, without a round trip of its own. A
 * join that got no answer owes that leave still, unless the user is (or is
 * about to be) back in that room.
 */
async function settleLeftBehind(left: VoiceTarget | null, answered: boolean): Promise<void> {
  if (!left || answered || isActive(left) || sameTarget(pendingJoin?.target, left)) return;
  await postLeave(left);
}

/**
 * A join that something newer overtook. Whatever took over has already left a
 * room this join put into the store; what is left here is its own room object
 * and a service join nobody will leave.
 */
async function abandonJoin(target: VoiceTarget, room: MediaRoom | null, answered: boolean): Promise<void> {
  if (room) {
    if (voiceRuntime.currentRoom === room) voiceRuntime.currentRoom = null;
    await disconnectQuietly(room);
    return;
  }
  // A newer join of this same room (after a leave) wants the user there: no leave then.
  if (answered && !sameTarget(pendingJoin?.target, target) && !isActive(target)) await postLeave(target);
}

async function rollBackJoin(target: VoiceTarget, room: MediaRoom | null, failureText: string, error: unknown): Promise<void> {
  console.error('[voice] join failed', error);
  stopLocalSpeakingMonitor();
  detachAllRemoteAudio(room);
  await releaseMicrophone(room);
  // Not current any more before it disconnects: its own Disconnected event is no dropped call.
  voiceRuntime.currentRoom = null;
  if (room) await disconnectQuietly(room);
  disposeNoiseSuppressor();
  resetMicrophoneState();
  await postLeave(target);
  clearVoiceResume();
  cancelAudioUnlock();
  toast.error(failureText);
  useVoiceStore.getState().resetConnection();
}

export function joinVoiceRoom(target: VoiceTarget, request: () => Promise<VoiceJoinResponse>, failureText: string): Promise<void> {
  if (isActive(target)) return Promise.resolve();
  if (pendingJoin && sameTarget(pendingJoin.target, target)) return pendingJoin.done;
  voiceRuntime.joinGeneration += 1;
  const generation = voiceRuntime.joinGeneration;
  const done = runJoin(target, request, failureText, generation).finally(() => {
    if (pendingJoin?.generation === generation) pendingJoin = null;
  });
  pendingJoin = { generation, target, done };
  return done;
}

export interface LeaveOptions {
  /** Play the leave sound; true when absent. */
  playSound?: boolean;
}

/**
 * Leaves the current room. For a switch, the microphone is not unpublished
 * first (the disconnect ends every publication of the room), the capture and
 * the track sent from it are kept for the next room, the disconnect is not
 * waited for, and no leave is posted: the room left is given back instead.
 */
async function leaveRoom(options: LeaveOptions = {}, { switching = false } = {}): Promise<{ left: VoiceTarget | null }> {
  const { activeScope, activeChannelId, activeConversationId } = useVoiceStore.getState();
  stopLocalSpeakingMonitor();
  stopCarriedCapture();
  const room = voiceRuntime.currentRoom;
  if (room) {
    if (options.playSound ?? true) playVoiceSound('leave');
    await stopScreenShareFor(room, true);
    detachAllRemoteAudio(room);
    // Not current any more before it disconnects: its own Disconnected event is no dropped call.
    if (switching) {
      voiceRuntime.currentRoom = null;
      carriedMicrophone = detachMicrophoneCapture();
      void disconnectQuietly(room, { stopTracks: false });
    } else {
      await releaseMicrophone(room);
      voiceRuntime.currentRoom = null;
      await disconnectQuietly(room);
    }
  } else {
    detachAllRemoteAudio(null);
    await releaseMicrophone(null);
  }
  // A carried suppressor output keeps its graph for the next room.
  if (!carriedMicrophone?.processed) disposeNoiseSuppressor();
  resetMicrophoneState();
  clearVoiceResume();
  cancelAudioUnlock();
  const left: VoiceTarget | null =
    activeScope === 'channel' && activeChannelId
      ? { scope: 'channel', roomId: activeChannelId }
      : activeScope === 'conversation' && activeConversationId
        ? { scope: 'conversation', roomId: activeConversationId }
        : null;
  if (left && !switching) await postLeave(left);
  void flushPendingVoiceLeaves();
  useVoiceStore.getState().resetConnection();
  return { left };
}

/** Leaves whatever voice session is active; never fails towards its caller. */
export async function leaveActiveVoiceSession(options: LeaveOptions = {}): Promise<void> {
  // A join still under way is overtaken: it tears its own room down.
  voiceRuntime.joinGeneration += 1;
  pendingJoin = null;
  try {
    await leaveRoom(options);
  } catch (error) {
    console.warn('[voice] leave failed', error);
    useVoiceStore.getState().resetConnection();
  }
}

export async function toggleDeafen(): Promise<void> {
  const room = voiceRuntime.currentRoom;
  if (!room) return;
  const voice = useVoiceStore.getState();
  const deafened = !voice.isDeafened;
  voice.setDeafened(deafened);
  const userId = useAuthStore.getState().user?.id;
  if (deafened && userId) voice.updateParticipant(userId, { isSpeaking: false });
  await syncMicrophoneEnabled();
  for (const participant of room.remoteParticipants.values()) {
    if (deafened) detachRemoteAudio(participant);
    else attachRemoteAudio(participant);
  }
}

export async function syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<void> {
  if (!voiceRuntime.currentRoom) return;
  if (serverId !== findServerIdOfChannel(useVoiceStore.getState().activeChannelId)) return;
  if (isMuted) {
    useVoiceStore.getState().setMuted(true);
    toast.info(translate('voice.service.serverMutedStillListening'));
  }
  await syncMicrophoneEnabled();
}

/** Forgets a join under way (tests). */
export function resetSessionState(): void {
  pendingJoin = null;
}
