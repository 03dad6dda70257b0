// Saving a server's channel layout: shown at once, sent whole, and undone when
// the service refuses it. Saves run one after another, each planned on the
// lists as they are when its turn comes, so no two layout requests are ever in
// flight and none is computed from a layout that was rolled back meanwhile.
import { serverApi } from '../../core/api';
import { translate } from '../../core/i18n';
import { toast, useServerStore } from '../../core/stores';
import { channelLayoutBody, sortByPosition, type ChannelLayout } from './channelLayout';

/** A finished layout, or how to make one from the server's current sorted lists (null: nothing to save). */
export type LayoutPlan = ChannelLayout | ((current: ChannelLayout) => ChannelLayout | null);

export type LayoutSaveOutcome = 'saved' | 'failed' | 'skipped';

interface LayoutSaveJob {
  serverId: string;
  plan: LayoutPlan;
  /** Reloads the server's structure; may reject. */
  refresh: () => Promise<void> | void;
}

/** The server's categories and channels as the tree shows them. */
export function currentLayout(serverId: string): ChannelLayout {
  const { categories, channels } = useServerStore.getState();
  return { categories: sortByPosition(categories[serverId] ?? []), channels: sortByPosition(channels[serverId] ?? []) };
}

function writeLayout(serverId: string, layout: ChannelLayout): void {
  const store = useServerStore.getState();
  store.setCategories(serverId, layout.categories);
  store.setChannels(serverId, layout.channels);
}

/** One save, start to end; the caller makes sure none other runs. */
async function runLayoutSave({ serverId, plan, refresh }: LayoutSaveJob): Promise<LayoutSaveOutcome> {
  const store = useServerStore.getState();
  const snapshot: ChannelLayout = { categories: store.categories[serverId] ?? [], channels: store.channels[serverId] ?? [] };
  const layout = typeof plan === 'function' ? plan(currentLayout(serverId)) : plan;
  if (!layout) return 'skipped';

  writeLayout(serverId, layout);
  try {
    await serverApi.reorderChannelLayout(serverId, channelLayoutBody(layout));
    return 'saved';
  } catch (error) {
    console.warn('[admin] saving the channel layout failed', error);
    toast.error(translate('channelSidebar.reorderFailed'));
    // The refused order must not outlive a reload that fails as well.
    writeLayout(serverId, snapshot);
    try {
      await refresh();
    } catch (reloadError) {
      console.warn('[admin] reloading the server after a refused layout failed', reloadError);
    }
    return 'failed';
  }
}

interface LayoutSaveQueue {
  /** Settles when this save has run; never rejects. */
  save: (job: LayoutSaveJob) => Promise<LayoutSaveOutcome>;
  /** Saves queued or running. */
  pending: () => number;
}

export function createLayoutSaveQueue(onPendingChange?: (pending: number) => void): LayoutSaveQueue {
  let tail: Promise<unknown> = Promise.resolve();
  let pending = 0;
  const change = (by: number) => {
    pending += by;
    onPendingChange?.(pending);
  };
  return {
    save: (job) => {
      // With none before it, a save shows its layout right now, not a tick later.
      const start = pending === 0 ? runLayoutSave(job) : tail.then(() => runLayoutSave(job));
      change(1);
      const run = start.finally(() => change(-1));
      tail = run.catch(() => undefined);
      return run.catch(() => 'failed' as const);
    },
    pending: () => pending,
  };
}
