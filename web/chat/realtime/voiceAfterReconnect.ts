// While the hub was down no voice event arrived, so after a reconnect who is
// in each voice channel is fetched again, as at start, and shown as the
// service lists it, the page's own entry included: the service drops the entry
// of a call that lost its media session once its grace has passed, and says so.
import { currentSessionGeneration } from '../../core/session';
import { refetchVoiceOccupancy } from '../../core/stores';

/** Failures keep the lists shown; the voice events and the next reconnect keep them current. */
export async function refetchVoiceOccupancyAfterReconnect(serverIds: readonly string[]): Promise<void> {
  const session = currentSessionGeneration();
  const stillWanted = () => session === currentSessionGeneration();
  await Promise.all(serverIds.map((serverId) => refetchVoiceOccupancy(serverId, stillWanted).catch(() => undefined)));
}
