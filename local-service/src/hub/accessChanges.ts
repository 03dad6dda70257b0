// After a change that can take a server or a channel away from someone (a
// kick, a ban, a change of rules, roles, members or channels), everything
// that followed it stops: the voice rooms they may no longer sit in, told to
// whoever still follows them, then the hub groups they may no longer join.
import type { ServiceCore } from '../core.js';
import { leaveLostVoiceRooms } from '../routes/voiceAccess.js';

export function afterAccessChange(core: ServiceCore, hub: { leaveLostGroups(): void }): void {
  leaveLostVoiceRooms(core);
  hub.leaveLostGroups();
}
