import { HubConnectionState } from '@microsoft/signalr';
import { isConnected, realtimeState } from './hubState';

function groupsInSync(): boolean {
  const s = realtimeState;
  if (s.joinedChannelId !== s.desiredChannelId || s.joinedConversationId !== s.desiredConversationId) return false;
  if (s.joinedServerIds.size !== s.desiredServerIds.size) return false;
  for (const id of s.desiredServerIds) if (!s.joinedServerIds.has(id)) return false;
  return true;
}

// Enough for any sequence of changes made while a pass runs; more rounds are left to the next pass.
const maxRoundsPerPass = 8;

class PassAbandoned extends Error {}

/**
 * One pass: leave what is no longer wanted, then join what is, one awaited
 * invocation at a time. A joined field records the id that was actually
 * invoked. Wishes that change while the pass runs are picked up by another
 * round, so a channel left during its own join does not stay joined. A group
 * the hub refuses does not keep the others from being joined: the pass goes on
 * and rejects with the first refusal at its end, and the next pass tries the
 * refused group again.
 */
async function runPass(): Promise<void> {
  const s = realtimeState;
  const connection = s.connection;
  if (!isConnected(connection)) return;
  // A pass on a connection that was torn down or lost meanwhile writes nothing.
  const current = () => s.connection === connection && connection.state === HubConnectionState.Connected;
  let failure: { error: unknown } | null = null;

  /** True when the hub did it; a refusal is kept for the end of the pass. */
  const step = async (method: string, id: string): Promise<boolean> => {
    try {
      await connection.invoke(method, id);
    } catch (error) {
      if (!current()) throw new PassAbandoned();
      failure ??= { error };
      return false;
    }
    if (!current()) throw new PassAbandoned();
    return true;
  };

  try {
    for (let round = 0; round < maxRoundsPerPass && !groupsInSync(); round += 1) {
      const joinedChannel = s.joinedChannelId;
      if (joinedChannel !== null && joinedChannel !== s.desiredChannelId && (await step('LeaveChannel', joinedChannel))) {
        s.joinedChannelId = null;
      }
      const joinedConversation = s.joinedConversationId;
      if (
        joinedConversation !== null &&
        joinedConversation !== s.desiredConversationId &&
        (await step('LeaveConversation', joinedConversation))
      ) {
        s.joinedConversationId = null;
      }
      for (const serverId of [...s.joinedServerIds]) {
        if (s.desiredServerIds.has(serverId)) continue;
        if (await step('LeaveServer', serverId)) s.joinedServerIds.delete(serverId);
      }
      for (const serverId of [...s.desiredServerIds]) {
        if (s.joinedServerIds.has(serverId) || !s.desiredServerIds.has(serverId)) continue;
        if (await step('JoinServer', serverId)) s.joinedServerIds.add(serverId);
      }
      // A channel is joined only once no other is: at most one channel group at a time.
      const channel = s.desiredChannelId;
      if (channel !== null && s.joinedChannelId === null && (await step('JoinChannel', channel))) s.joinedChannelId = channel;
      const conversation = s.desiredConversationId;
      if (conversation !== null && s.joinedConversationId === null && (await step('JoinConversation', conversation))) {
        s.joinedConversationId = conversation;
      }
      // What was refused is tried again by the next pass, not by more rounds of this one.
      if (failure) break;
    }
  } catch (error) {
    if (error instanceof PassAbandoned) return;
    throw error;
  }
  if (failure) throw (failure as { error: unknown }).error;
}

let passInFlight: Promise<void> | null = null;
let passQueued: Promise<void> | null = null;

/**
 * Runs a pass, one at a time: a request made while a pass runs is served by
 * one further pass after it, which every such request shares.
 */
export function reconcileGroups(): Promise<void> {
  if (!passInFlight) {
    const pass: Promise<void> = runPass().finally(() => {
      if (passInFlight === pass) passInFlight = null;
    });
    passInFlight = pass;
    return pass;
  }
  if (!passQueued) {
    passQueued = passInFlight
      .catch(() => undefined)
      .then(() => {
        passQueued = null;
        return reconcileGroups();
      });
  }
  return passQueued;
}

