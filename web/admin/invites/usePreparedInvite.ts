// The invite the dialog prepares: one new invite when it opens and one each
// time the permanent switch changes, never more. React's development mode runs
// an effect twice on mount; the second run finds the first preparation under
// way and keeps it instead of asking for another invite.
import { useEffect, useRef, useState } from 'react';
import { serverApi } from '../../core/api';
import { getApiErrorMessage, translate } from '../../core/i18n';
import type { Invite } from '../../core/records';
import { inviteBodies } from './inviteLinks';

interface PreparedInvite {
  invite: Invite | null;
  error: string;
  preparing: boolean;
}

interface Answer {
  /** The preparation it answers. */
  key: string;
  invite: Invite | null;
  error: string;
}

export function usePreparedInvite(serverId: string, canCreate: boolean, permanent: boolean): PreparedInvite {
  const key = `${serverId}:${permanent}`;
  const [answer, setAnswer] = useState<Answer | null>(null);
  // The newest preparation; an answer counts only while it is still the newest and the dialog is open.
  const latest = useRef<{ ticket: number; key: string } | null>(null);
  const tickets = useRef(0);
  const open = useRef(false);

  useEffect(() => {
    open.current = true;
    if (canCreate && latest.current?.key !== key) {
      const ticket = ++tickets.current;
      latest.current = { ticket, key };
      const counts = () => open.current && latest.current?.ticket === ticket;
      serverApi.createInvite(serverId, permanent ? inviteBodies.permanent : inviteBodies.day).then(
        (invite) => {
          if (counts()) setAnswer({ key, invite, error: '' });
        },
        (error: unknown) => {
          if (counts()) setAnswer({ key, invite: null, error: getApiErrorMessage(error, 'invite.error.prepareFailed') });
        },
      );
    }
    return () => {
      open.current = false;
    };
  }, [serverId, canCreate, permanent, key]);

  if (!canCreate) return { invite: null, error: translate('inviteModal.noPermission'), preparing: false };
  const answered = answer?.key === key;
  // While a new one is prepared the last invite stays in sight; its error does not.
  return { invite: answer?.invite ?? null, error: answered ? answer.error : '', preparing: !answered };
}
