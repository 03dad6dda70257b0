// How many members of the grouped list the panel renders: 120 at first, 80
// more each time the reader nears the end, restarting for another server.
import type { MemberGroup } from '../../core/permissions';

const firstVisibleCount = 120;
const visibleCountStep = 80;
export const nearEndPx = 240;
export const fillSlackPx = 48;

export interface VisibleWindow {
  serverId: string;
  count: number;
}

/** The window after the server or the member count changed. */
export function settleVisibleCount(current: VisibleWindow, serverId: string, memberCount: number): VisibleWindow {
  if (current.serverId !== serverId) return { serverId, count: Math.min(memberCount, firstVisibleCount) };
  if (current.count === 0 && memberCount > 0) return { serverId, count: Math.min(memberCount, firstVisibleCount) };
  if (current.count > memberCount) return { serverId, count: memberCount };
  return current;
}

export function revealMore(count: number, memberCount: number): number {
  return Math.min(count + visibleCountStep, memberCount);
}

interface RenderedGroup extends MemberGroup {
  totalMembers: number;
}

/** The groups in order, each cut to what is left of the count; the rest are not rendered. */
export function cutGroups(groups: readonly MemberGroup[], count: number): RenderedGroup[] {
  const rendered: RenderedGroup[] = [];
  let left = count;
  for (const group of groups) {
    if (left <= 0) break;
    rendered.push({ ...group, members: group.members.slice(0, left), totalMembers: group.members.length });
    left -= Math.min(left, group.members.length);
  }
  return rendered;
}

type EndAction = 'reveal' | 'fetch' | 'none';

/**
 * What nearing the end does: reveal loaded members first, then ask for the next
 * page. A failed page latches automatic fetching until the reader scrolls or
 * presses again, so a list that cannot fill its column does not retry forever.
 */
export function endAction(state: { visibleCount: number; memberCount: number; hasMore: boolean; loading: boolean; latched: boolean }): EndAction {
  if (state.loading) return 'none';
  if (state.visibleCount < state.memberCount) return 'reveal';
  if (state.hasMore && !state.latched) return 'fetch';
  return 'none';
}
