// Pure helpers of the roles list: where a dragged role lands, and the colours
// a role may take.

export const roleColorPresets = ['#E67E22', '#E74C3C', '#1ABC9C', '#2ECC71', '#3498DB', '#9B59B6', '#95A5A6'] as const;

/** How a role without a colour is drawn. */
export const neutralRoleColor = '#5c6578';

export function clampNumber(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

export function arraysEqual<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry === b[index]);
}

/**
 * The list with the role moved to slot `slot`: slot i lies just above the role
 * at index i before the move, the last slot below the last role. An unknown id
 * leaves the list as it is.
 */
export function moveRole<R extends { id: string }>(list: readonly R[], id: string, slot: number): R[] {
  const index = list.findIndex((role) => role.id === id);
  if (index < 0) return [...list];
  const rest = [...list];
  const [moved] = rest.splice(index, 1);
  const target = index < slot ? slot - 1 : slot;
  rest.splice(clampNumber(target, 0, rest.length), 0, moved!);
  return rest;
}
