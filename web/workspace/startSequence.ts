// What the workspace loads when it opens, each part with its fallback.
import { startSignalR } from '../chat';
import { conversationApi, friendsApi, serverApi, type NotificationCenter } from '../core/api';
import { translate } from '../core/i18n';
import { toVoiceParticipant, type ConversationSummary, type FriendsOverview, type Server, type VoiceParticipant } from '../core/records';
import {
  emptyFriendsOverview,
  keepFirstChannelPageFor,
  takeFirstRequest,
  takeFirstServerBundle,
  toast,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useServerStore,
  useVoiceStore,
  type IdMap,
} from '../core/stores';
import { openServer, resumeVoice } from './serverNavigation';

/** False once the page that asked is gone: late answers then change nothing. */
export type StillWanted = () => boolean;

const always: StillWanted = () => true;

function emptyNotificationCenter(): NotificationCenter {
  return { notifications: [], channelTagCounts: {}, unreadCount: 0 };
}

/**
 * Loads and applies the friends overview. A failure before any overview was
 * loaded applies the empty one; a later failure keeps what is shown rather
 * than emptying the friends list over a passing network fault.
 */
export async function refreshFriendsOverview(
  stillWanted: StillWanted = always,
  request: () => Promise<FriendsOverview> = friendsApi.getOverview,
): Promise<FriendsOverview> {
  useFriendsStore.getState().setOverviewLoading(true);
  try {
    const overview = await request();
    if (stillWanted()) useFriendsStore.getState().applyOverview(overview);
    return overview;
  } catch {
    const friends = useFriendsStore.getState();
    if (!friends.overviewLoaded) {
      const empty = emptyFriendsOverview();
      if (stillWanted()) friends.applyOverview(empty);
      return empty;
    }
    const { friends: list, incomingRequests, outgoingRequests, blockedUsers, blockedByUsers } = friends;
    return { friends: list, incomingRequests, outgoingRequests, blockedUsers, blockedByUsers };
  } finally {
    useFriendsStore.getState().setOverviewLoading(false);
  }
}

/** Who sits in each conversation's call; a conversation whose request failed shows nobody. */
export async function loadConversationVoiceSnapshots(
  summaries: readonly ConversationSummary[],
  stillWanted: StillWanted = always,
): Promise<void> {
  if (summaries.length === 0) return;
  const answers = await Promise.allSettled(summaries.map((summary) => conversationApi.getVoiceParticipants(summary.id)));
  if (!stillWanted()) return;
  const snapshot: IdMap<VoiceParticipant[]> = {};
  answers.forEach((answer, index) => {
    if (answer.status !== 'fulfilled') return;
    snapshot[summaries[index]!.id] = (Array.isArray(answer.value) ? answer.value : []).map(toVoiceParticipant);
  });
  useVoiceStore.getState().setConversationParticipantsSnapshot(
    summaries.map((summary) => summary.id),
    snapshot,
  );
}

async function loadConversations(
  stillWanted: StillWanted = always,
  request: () => Promise<ConversationSummary[]> = conversationApi.getAll,
): Promise<void> {
  let summaries: ConversationSummary[];
  try {
    summaries = await request();
  } catch {
    summaries = [];
  }
  if (!stillWanted()) return;
  useConversationStore.getState().setConversationSummaries(summaries);
  void loadConversationVoiceSnapshots(summaries, stillWanted);
}

type ServerListAnswer = { ok: true; servers: Server[] } | { ok: false };

interface StartResult {
  /** False when the server list could not be loaded: the page offers a retry. */
  serversLoaded: boolean;
}

/**
 * The start sequence. A failed server list does not end it: the hub still
 * starts (conversations and friends work without servers) and the page
 * offers to load the list again. Null when the page went away meanwhile.
 */
export async function runStartSequence(stillWanted: StillWanted): Promise<StartResult | null> {
  // Started with the session (see firstRequests), so mostly answered by now.
  // The friends and the conversations apply themselves; the first server
  // opens without waiting for them.
  const others = Promise.all([
    refreshFriendsOverview(stillWanted, () => takeFirstRequest('friendsOverview')),
    loadConversations(stillWanted, () => takeFirstRequest('conversations')),
  ]);
  const [serverList, center] = await Promise.all([
    takeFirstRequest('servers').then(
      (servers): ServerListAnswer => ({ ok: true, servers }),
      (): ServerListAnswer => ({ ok: false }),
    ),
    takeFirstRequest('notificationCenter').catch(() => emptyNotificationCenter()),
  ]);
  if (!stillWanted()) {
    await others;
    return null;
  }

  useNotificationStore.getState().applyCenterSnapshot(center);
  if (serverList.ok) useServerStore.getState().setServers(serverList.servers);
  startSignalR().catch((error: unknown) => console.warn('[app] starting the hub failed', error));

  try {
    const first = serverList.ok ? serverList.servers[0] : undefined;
    // Asked for as soon as the list was in; taken here, whichever server opens.
    const firstStructure = first ? takeFirstServerBundle(first.id) : undefined;
    const resumed = await resumeVoice();
    if (stillWanted() && resumed === 'none' && first) await openServer(first.id, undefined, firstStructure);
  } catch (error) {
    // The page shows what was loaded; the server can be opened again from the dock.
    console.warn('[app] opening the first server failed', error);
    if (stillWanted()) toast.error(translate('app.page.serverOpenFailed'));
  }
  keepFirstChannelPageFor(useServerStore.getState().activeChannelId);
  await others;
  return stillWanted() ? { serversLoaded: serverList.ok } : null;
}

/**
 * Loads the server list again after it failed at start and opens the first
 * server; false when the list failed again.
 */
export async function retryServerList(stillWanted: StillWanted): Promise<boolean> {
  let servers: Server[];
  try {
    servers = await serverApi.getAll();
  } catch {
    return false;
  }
  if (!stillWanted()) return true;
  useServerStore.getState().setServers(servers);
  const first = servers[0];
  if (!first || useServerStore.getState().activeServerId) return true;
  try {
    await openServer(first.id);
  } catch (error) {
    console.warn('[app] opening the first server failed', error);
    if (stillWanted()) toast.error(translate('app.page.serverOpenFailed'));
  }
  return true;
}
