// Which permissions the signed-in user may change in the rules of one channel
// or category: only those they hold there, as the service checks.
import { useCallback } from 'react';
import { mayChangePermission, type PermissionGate } from '../../core/permissions';
import type { PermissionName, Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useServerStore } from '../../core/stores';

interface RuleResource {
  kind: 'channel' | 'category';
  id: string;
}

export function useRuleGate(server: Pick<Server, 'id' | 'ownerId' | 'currentUserPermissions'> | null, resource: RuleResource | null): PermissionGate {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const serverId = server?.id ?? '';
  const held = useServerStore((state) => {
    if (!resource) return undefined;
    const list = resource.kind === 'channel' ? state.channels[serverId] : state.categories[serverId];
    return list?.find((entry) => entry.id === resource.id)?.currentUserPermissions;
  });
  return useCallback((permission: PermissionName) => mayChangePermission(server, held, permission, userId), [server, held, userId]);
}
