// The user search of the friends panel. The query, results and loading flag
// live in the friends store so they outlast the panel; every search takes a
// ticket and only the newest ticket's answer is applied, so an older answer
// never overwrites a newer one.
import { useEffect } from 'react';
import { friendsApi } from '../../core/api';
import type { UserSearchResult } from '../../core/records';
import { useFriendsStore } from '../../core/stores';

const searchDebounceMs = 240;
export const minSearchLength = 2;

let latestTicket = 0;

function takeTicket(): number {
  latestTicket += 1;
  return latestTicket;
}

function isNewest(ticket: number): boolean {
  return ticket === latestTicket;
}

function apply(results: UserSearchResult[]): void {
  const store = useFriendsStore.getState();
  store.setSearchResults(results);
  store.setSearchLoading(false);
}

async function searchOrEmpty(query: string): Promise<UserSearchResult[]> {
  try {
    return await friendsApi.search(query);
  } catch {
    // A failed search simply finds no one; the area says so.
    return [];
  }
}

/** The trimmed query that the search runs for. */
export function useSearchQuery(): string {
  return useFriendsStore((state) => state.searchQuery).trim();
}

/** Runs the timed search whenever the trimmed query changes, and once on mount. */
export function useTimedFriendSearch(): void {
  const query = useSearchQuery();

  useEffect(() => {
    const ticket = takeTicket();
    if (query.length < minSearchLength) {
      apply([]);
      return undefined;
    }
    let mounted = true;
    const timer = setTimeout(() => {
      if (!isNewest(ticket)) return;
      useFriendsStore.getState().setSearchLoading(true);
      void searchOrEmpty(query).then((results) => {
        if (mounted && isNewest(ticket)) apply(results);
      });
    }, searchDebounceMs);
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, [query]);
}

/**
 * Repeats the search at once after a friend action changed someone's state.
 * It searches for what the field holds now: when the user typed on while the
 * action ran, the old query's answer would replace results of the new one.
 */
export async function refreshSearch(): Promise<void> {
  const query = useFriendsStore.getState().searchQuery.trim();
  const ticket = takeTicket();
  if (query.length < minSearchLength) {
    apply([]);
    return;
  }
  const results = await searchOrEmpty(query);
  if (isNewest(ticket)) apply(results);
}
