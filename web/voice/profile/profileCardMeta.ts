// What the profile card shows about the connections and the voice session:
// the two badges and the voice location, in the interface language.
import { translate, type DictionaryKey } from '../../core/i18n';
import type { Channel, ConversationSummary, Presence, Server } from '../../core/records';
import type { ConnectionQuality, RealtimeStatus, VoiceScope } from '../../core/stores';
import { labelText, isolateText } from '../../core/format';

type ConnectionBadgeVariant = 'online' | 'offline' | 'neutral';

export interface ConnectionBadgeMeta {
  /** 0 to 4. */
  activeBars: number;
  variant: ConnectionBadgeVariant;
  tooltip: string;
}

/** Where the user's voice session is, each name in its shown form, set apart from the text around it. */
interface VoiceLocation {
  /** Null for a conversation call. */
  serverName: string | null;
  channelName: string;
}

export const presenceMenuOptions: ReadonlyArray<{ value: Presence; labelKey: DictionaryKey }> = [
  { value: 'online', labelKey: 'presence.online' },
  { value: 'idle', labelKey: 'presence.idle' },
  { value: 'dnd', labelKey: 'presence.dnd' },
  { value: 'offline', labelKey: 'presence.offline' },
];

/** Bar heights of a badge, left to right, in px. */
export const badgeBarHeights = [5, 8, 11, 14] as const;

const conversationCallName = () => translate('voice.card.voiceCall');

export function hubPingBadge(status: RealtimeStatus | string, latencyMs: number | null): ConnectionBadgeMeta {
  if (status === 'disconnected' || status === 'error') return { activeBars: 4, variant: 'offline', tooltip: translate('voice.card.pingOffline') };
  if (status === 'connecting') return { activeBars: 0, variant: 'neutral', tooltip: translate('voice.card.pingConnecting') };
  if (latencyMs === null) return { activeBars: 3, variant: 'online', tooltip: translate('voice.card.ping') };
  const activeBars = latencyMs <= 80 ? 4 : latencyMs <= 140 ? 3 : latencyMs <= 220 ? 2 : 1;
  return { activeBars, variant: 'online', tooltip: translate('voice.card.pingLatency', { ms: latencyMs }) };
}

export function voiceQualityBadge(
  scope: VoiceScope | null,
  activeChannelId: string | null,
  activeConversationId: string | null,
  connecting: boolean,
  quality: ConnectionQuality | string,
): ConnectionBadgeMeta {
  if (!activeChannelId && !activeConversationId) return { activeBars: 0, variant: 'neutral', tooltip: translate('voice.card.voiceIdle') };
  if (connecting) return { activeBars: 0, variant: 'neutral', tooltip: translate('voice.card.voiceConnecting') };
  const label = scope === 'conversation' ? conversationCallName() : translate('voice.card.voiceServer');
  switch (quality) {
    case 'excellent':
      return { activeBars: 4, variant: 'online', tooltip: translate('voice.card.quality.excellent', { label }) };
    case 'good':
      return { activeBars: 3, variant: 'online', tooltip: translate('voice.card.quality.good', { label }) };
    case 'poor':
      return { activeBars: 2, variant: 'online', tooltip: translate('voice.card.quality.poor', { label }) };
    case 'lost':
      return { activeBars: 4, variant: 'offline', tooltip: translate('voice.card.quality.lost', { label }) };
    default:
      return { activeBars: 1, variant: 'neutral', tooltip: translate('voice.card.quality.measuring', { label }) };
  }
}

function conversationCallTitle(summary: ConversationSummary | undefined): string {
  if (!summary) return conversationCallName();
  const name = labelText(summary.name).trim();
  if (name) return isolateText(name);
  const members = summary.members
    .slice(0, 3)
    .filter((member) => labelText(member.displayName).trim() !== '')
    .map((member) => isolateText(member.displayName))
    .join(', ');
  return members || conversationCallName();
}

export function activeVoiceLocation(
  servers: readonly Server[],
  channelsByServer: Readonly<Record<string, readonly Channel[] | undefined>>,
  summaries: Readonly<Record<string, ConversationSummary | undefined>>,
  scope: VoiceScope | null,
  activeChannelId: string | null,
  activeConversationId: string | null,
): VoiceLocation | null {
  if (scope === 'conversation' && activeConversationId) {
    return { serverName: null, channelName: conversationCallTitle(summaries[activeConversationId]) };
  }
  if (!activeChannelId) return null;
  for (const server of servers) {
    const channel = channelsByServer[server.id]?.find((entry) => entry.id === activeChannelId && entry.type === 'voice');
    if (channel) return { serverName: isolateText(server.name), channelName: isolateText(channel.name) };
  }
  return null;
}

export function voiceLocationText(location: VoiceLocation): string {
  return location.serverName === null ? location.channelName : `${location.serverName} / ${location.channelName}`;
}
