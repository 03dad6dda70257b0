// A media room: who is in it, who gets whose tracks, who is speaking and how
// each connection fares. Every participant is subscribed to every other
// participant's tracks.
import { ConnectionQualityUpdate, DisconnectReason, ParticipantUpdate, SpeakerInfo, SpeakersChanged } from '@livekit/protocol';
import type { MediaParticipant, ParticipantRoom, PublishedTrack } from './mediaParticipant.js';
import { newSid } from './mediaParticipant.js';

/** How often every participant hears how the connections fare. */
const qualityIntervalMs = 2000;

export class MediaRoom implements ParticipantRoom {
  readonly sid = newSid('RM');
  readonly createdAt = BigInt(Math.floor(Date.now() / 1000));
  readonly participants = new Map<string, MediaParticipant>();
  private speakers = new Map<string, number>();
  private readonly speakerTimer = setInterval(() => this.updateSpeakers(), 200);
  private readonly qualityTimer = setInterval(() => this.reportQuality(), qualityIntervalMs);

  constructor(
    readonly name: string,
    readonly maxParticipants: number,
    private readonly onEmpty: (room: MediaRoom) => void,
    /** A participant's session ended, for the reason given. */
    private readonly onLeft: (participant: MediaParticipant, reason: DisconnectReason) => void = () => {},
  ) {}

  /** Adds a participant; an older connection of the same identity is replaced. */
  add(participant: MediaParticipant): void {
    const older = this.participants.get(participant.identity);
    if (older) this.remove(older, DisconnectReason.DUPLICATE_IDENTITY);
    this.participants.set(participant.identity, participant);
    this.broadcast(participant);
  }

  /** Sends the others' tracks, and who is speaking now, to a participant that has just joined. */
  subscribeNewcomer(participant: MediaParticipant): void {
    if (this.speakers.size > 0) {
      const speakers = [...this.speakers].map(([sid, level]) => new SpeakerInfo({ sid, level, active: true }));
      participant.send({ case: 'speakersChanged', value: new SpeakersChanged({ speakers }) });
    }
    for (const other of this.participants.values()) {
      if (other === participant) continue;
      for (const track of other.tracks.values()) if (track.source) participant.subscribe(other, track);
    }
  }

  others(participant: MediaParticipant): MediaParticipant[] {
    return [...this.participants.values()].filter((other) => other !== participant);
  }

  published(participant: MediaParticipant): void {
    this.broadcast(participant);
  }

  mediaArrived(participant: MediaParticipant, track: PublishedTrack): void {
    for (const other of this.others(participant)) other.subscribe(participant, track);
  }

  unpublished(participant: MediaParticipant, track: PublishedTrack): void {
    for (const other of this.others(participant)) other.unsubscribe(track.info.sid);
  }

  changed(participant: MediaParticipant): void {
    this.broadcast(participant);
  }

  left(participant: MediaParticipant, reason: DisconnectReason): void {
    this.remove(participant, reason);
  }

  private remove(participant: MediaParticipant, reason: DisconnectReason): void {
    if (this.participants.get(participant.identity) !== participant) {
      participant.close(reason);
      return;
    }
    this.participants.delete(participant.identity);
    for (const track of participant.tracks.values()) this.unpublished(participant, track);
    participant.close(reason);
    this.speakers.delete(participant.sid);
    this.broadcast(participant);
    this.onLeft(participant, reason);
    if (this.participants.size === 0) {
      this.stopTimers();
      this.onEmpty(this);
    }
  }

  /** Tells everyone else of a participant's current state. */
  private broadcast(participant: MediaParticipant): void {
    const update = new ParticipantUpdate({ participants: [participant.info()] });
    for (const other of this.others(participant)) other.send({ case: 'update', value: update });
  }

  /** Sends who started or stopped speaking, to everyone. */
  private updateSpeakers(): void {
    const now = Date.now();
    const current = new Map<string, number>();
    for (const participant of this.participants.values()) {
      const level = participant.speaking(now);
      if (level !== null) current.set(participant.sid, level);
    }
    const changes: SpeakerInfo[] = [];
    for (const [sid, level] of current) if (!this.speakers.has(sid)) changes.push(new SpeakerInfo({ sid, level, active: true }));
    for (const sid of this.speakers.keys()) if (!current.has(sid)) changes.push(new SpeakerInfo({ sid, level: 0, active: false }));
    this.speakers = current;
    if (changes.length === 0) return;
    const message = new SpeakersChanged({ speakers: changes });
    for (const participant of this.participants.values()) participant.send({ case: 'speakersChanged', value: message });
  }

  /** Tells everyone how every connection in the room fares. */
  private reportQuality(): void {
    const now = Date.now();
    const updates = [...this.participants.values()].map((participant) => participant.quality(now));
    if (updates.length === 0) return;
    const message = new ConnectionQualityUpdate({ updates });
    for (const participant of this.participants.values()) participant.send({ case: 'connectionQuality', value: message });
  }

  private stopTimers(): void {
    clearInterval(this.speakerTimer);
    clearInterval(this.qualityTimer);
  }

  close(): void {
    this.stopTimers();
    for (const participant of [...this.participants.values()]) this.remove(participant, DisconnectReason.SERVER_SHUTDOWN);
  }
}
