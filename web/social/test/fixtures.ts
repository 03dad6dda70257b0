// Test helpers of the social screens.
import type { Role } from '../../core/records';
import type { AnchorRect } from '../../core/stores';

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function makeRole(overrides: Partial<Role> = {}): Role {
  const id = overrides.id ?? 'role-1';
  return {
    id,
    name: `Role ${id}`,
    position: 1,
    colorHex: null,
    isSystemDefault: false,
    displaySeparately: false,
    mentionable: false,
    permissions: [],
    ...overrides,
  };
}

export function anchorAt(left: number, top: number, width = 200, height = 40): AnchorRect {
  return { left, top, right: left + width, bottom: top + height, width, height };
}
