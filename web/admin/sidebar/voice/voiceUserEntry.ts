// What the sidebar shows of each person in a voice channel and what their menu
// offers, as plain functions of the stores' values: the entries and the menu
// render from these, and the tests read them as tables.
import { canMoveMember, hasServerPermission } from '../../../core/permissions';
import { avatarInitial, compareText } from '../../../core/format';
import type { Role, Server, ServerMember, VoiceParticipant } from '../../../core/records';
import type { ScreenShareInfo } from '../../../core/stores/voiceStore';
import { clampBetween } from '../../../social';

const voiceUserMenuWidthPx = 232;
const voiceUserMenuHeightPx = 320;
const inviteSubmenuWidthPx = 240;
export const menuEdgeMarginPx = 12;

const noUsers: readonly VoiceParticipant[] = [];

/** Who is in a voice channel: the live room for the viewer's own channel, the server's snapshot for the others. */
export function voiceChannelUsers(
  channelId: string,
  voice: { activeChannelId: string | null; participants: readonly VoiceParticipant[]; channelParticipants: Readonly<Record<string, VoiceParticipant[]>> },
): readonly VoiceParticipant[] {
  if (voice.activeChannelId === channelId) return voice.participants;
  return voice.channelParticipants[channelId] ?? noUsers;
}

interface VoiceEntryInput {
  participant: VoiceParticipant;
  member: ServerMember | undefined;
  viewerId: string | null;
  viewerAvatarUrl: string | null;
  /** The viewer is in this channel. */
  connected: boolean;
  localMutedUserIds: readonly string[];
  isDeafened: boolean;
  screenShares: readonly ScreenShareInfo[];
  activeScreenShareUserId: string | null;
}

interface VoiceEntryView {
  isSelf: boolean;
  avatarUrl: string | null;
  /** The letter shown without an avatar. */
  initial: string;
  isBot: boolean;
  speaking: boolean;
  /** The crossed microphone: red when muted on the server, grey when the microphone is off. */
  micMark: 'server-muted' | 'mic-off' | null;
  selfDeafened: boolean;
  locallyMuted: boolean;
  /** The LIVE badge, and whether that stream is the one shown. */
  stream: 'shown' | 'available' | null;
}

export function voiceEntryView(input: VoiceEntryInput): VoiceEntryView {
  const { participant, member, connected } = input;
  const isSelf = participant.userId === input.viewerId;
  const locallyMuted = !isSelf && input.localMutedUserIds.includes(participant.userId);
  const serverMuted = member?.isMuted === true;
  const sharing = input.screenShares.some((share) => share.userId === participant.userId);
  return {
    isSelf,
    avatarUrl: participant.avatarUrl ?? member?.avatarUrl ?? (isSelf ? input.viewerAvatarUrl : null) ?? null,
    initial: avatarInitial(participant.displayName),
    isBot: member?.isBot === true,
    speaking: connected && participant.isSpeaking && !participant.isMuted && !locallyMuted,
    micMark: !connected ? null : serverMuted ? 'server-muted' : participant.isMuted ? 'mic-off' : null,
    selfDeafened: connected && isSelf && input.isDeafened,
    locallyMuted: connected && locallyMuted,
    stream: !connected || !sharing ? null : input.activeScreenShareUserId === participant.userId ? 'shown' : 'available',
  };
}

export interface ViewerContext {
  server: Server;
  viewerId: string | null;
  viewerMember: ServerMember | undefined;
  roles: readonly Role[];
}

/** A member the viewer may drag (and move from the menu): known, not a bot, and within the viewer's rank. */
export function canDragVoiceMember(viewer: ViewerContext, member: ServerMember | undefined): boolean {
  if (!member || member.isBot) return false;
  return canMoveMember(viewer.server, viewer.viewerId, viewer.viewerMember, member, viewer.roles);
}

/**
 * The servers the member can be invited to: where the viewer may invite, whose
 * member list is loaded and lacks the member; sorted by name. Nobody invites
 * themself or a bot.
 */
function inviteServersFor(
  member: ServerMember,
  viewerId: string | null,
  servers: readonly Server[],
  membersByServer: Readonly<Record<string, ServerMember[] | undefined>>,
): Server[] {
  if (member.userId === viewerId || member.isBot) return [];
  return servers
    .filter((candidate) => {
      const listed = membersByServer[candidate.id];
      return hasServerPermission(candidate, 'CreateInvites', viewerId) && listed !== undefined && !listed.some((entry) => entry.userId === member.userId);
    })
    .sort((a, b) => compareText(a.name, b.name));
}

interface VoiceMenuComposition {
  canMessage: boolean;
  canBlock: boolean;
  inviteServers: Server[];
  volume: boolean;
}

export function voiceMenuComposition(
  viewer: ViewerContext,
  member: ServerMember,
  servers: readonly Server[],
  membersByServer: Readonly<Record<string, ServerMember[] | undefined>>,
): VoiceMenuComposition {
  const isSelf = member.userId === viewer.viewerId;
  return {
    canMessage: !isSelf && !member.isBot,
    canBlock: !isSelf && !member.isBot,
    inviteServers: inviteServersFor(member, viewer.viewerId, servers, membersByServer),
    volume: !isSelf,
  };
}

/** The menu's corner for a right click at (x, y): kept 12 px inside the window, the top-left bound winning. */
export function voiceMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  return {
    x: clampBetween(x, menuEdgeMarginPx, windowWidth - voiceUserMenuWidthPx - menuEdgeMarginPx),
    y: clampBetween(y, menuEdgeMarginPx, windowHeight - voiceUserMenuHeightPx - menuEdgeMarginPx),
  };
}

/** Submenus open leftwards when one would pass the window's right edge. */
export function submenuSide(menuX: number, windowWidth: number): 'is-left' | 'is-right' {
  return menuX + voiceUserMenuWidthPx + inviteSubmenuWidthPx > windowWidth - menuEdgeMarginPx ? 'is-left' : 'is-right';
}
