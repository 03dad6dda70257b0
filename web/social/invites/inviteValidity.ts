// Whether an invite shown in a conversation can still be used, judged afresh on every render.
import type { DictionaryKey } from '../../core/i18n';
import type { InvitePreview } from '../../core/records';

/** An invite that runs out within this time is labelled a 24-hour invite; a longer one says until when. */
const dayMs = 24 * 3_600_000;

interface InviteValidity {
  expired: boolean;
  usedUp: boolean;
  unavailable: boolean;
  memberAlready: boolean;
  status: { key: DictionaryKey; expiresAt: string | null };
}

/** Judged against the current time unless told otherwise: a card asks again on every render. */
export function inviteValidity(preview: InvitePreview, serverIds: ReadonlySet<string>, failed = false, nowMs: number = Date.now()): InviteValidity {
  const expiresMs = preview.expiresAt ? Date.parse(preview.expiresAt) : null;
  const expired = expiresMs !== null && !Number.isNaN(expiresMs) && expiresMs <= nowMs;
  const usedUp = preview.maxUses !== null && preview.maxUses > 0 && preview.useCount >= preview.maxUses;
  let key: DictionaryKey;
  if (expired) key = 'social.inviteCard.expired';
  else if (usedUp) key = 'social.inviteCard.maxUsesReached';
  else if (!preview.expiresAt) key = 'social.inviteCard.permanent';
  else if (expiresMs !== null && expiresMs - nowMs <= dayMs) key = 'social.inviteCard.temporary';
  else key = 'social.inviteCard.validUntil';
  return {
    expired,
    usedUp,
    unavailable: failed || expired || usedUp,
    memberAlready: serverIds.has(preview.serverId),
    status: { key, expiresAt: preview.expiresAt },
  };
}
