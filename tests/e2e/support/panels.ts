// The panels of the page as React holds them: each is drawn inside an error
// boundary named after it, so the mounted boundaries say which panels show,
// and one can be put into its error state as a fault while drawing would.
import type { Page } from 'playwright-core';

/** Runs in the page: the error boundaries mounted under the React root, by their `name`. */
function boundaries(): Array<{ name: string; fail: () => void }> {
  type Fiber = {
    child: Fiber | null;
    sibling: Fiber | null;
    type: unknown;
    memoizedProps: { name?: unknown } | null;
    stateNode: { setState?: (state: object) => void; current?: Fiber } | null;
  };
  const root = document.getElementById('root');
  const key = root && Object.keys(root).find((name) => name.startsWith('__reactContainer$'));
  const found: Array<{ name: string; fail: () => void }> = [];
  // The container holds the root's first fiber; the tree drawn now hangs from the root's `current`.
  const first = key ? (root as unknown as Record<string, Fiber>)[key] : undefined;
  const current = first?.stateNode?.current ?? first;
  const stack: Fiber[] = current ? [current] : [];
  while (stack.length > 0) {
    const fiber = stack.pop()!;
    const type = fiber.type as ((...args: never[]) => unknown) & { getDerivedStateFromError?: unknown };
    if (typeof type === 'function' && type.getDerivedStateFromError && typeof fiber.memoizedProps?.name === 'string') {
      const node = fiber.stateNode;
      found.push({ name: fiber.memoizedProps.name, fail: () => node?.setState?.({ failed: true }) });
    }
    if (fiber.sibling) stack.push(fiber.sibling);
    if (fiber.child) stack.push(fiber.child);
  }
  return found;
}

/** The names of the panels on the page now. */
export function shownPanels(page: Page): Promise<string[]> {
  return page.evaluate(`(${boundaries.toString()})().map((panel) => panel.name)`) as Promise<string[]>;
}

/** Puts the named panel into its error state, as a fault while drawing it would. */
export async function failPanel(page: Page, name: string): Promise<void> {
  const failed = (await page.evaluate(`(() => {
    const panel = (${boundaries.toString()})().find((entry) => entry.name === ${JSON.stringify(name)});
    panel?.fail();
    return !!panel;
  })()`)) as boolean;
  if (!failed) throw new Error(`no ${name} panel on the page`);
}
