/** Everything unread: channel messages (negative counts add nothing) and notifications. */
export function homeBadgeTotal(counts: Readonly<Record<string, number>>, notificationUnread: number): number {
  let total = 0;
  for (const count of Object.values(counts)) {
    if (Number.isFinite(count) && count > 0) total += count;
  }
  if (Number.isFinite(notificationUnread) && notificationUnread > 0) total += notificationUnread;
  return total;
}

/** The badge text, or null when there is nothing to show. */
export function homeBadgeText(total: number): string | null {
  if (!(total > 0)) return null;
  return total > 99 ? '99+' : String(total);
}
