// Stands in for the member card until the social screens are built: while a
// card is asked for, it names the member and closes on a click.
import { useI18n } from '../core/i18n';
import { useMemberPopoutStore, useServerStore } from '../core/stores';

export function MemberPopout() {
  const { t } = useI18n();
  const popout = useMemberPopoutStore((state) => state.popout);
  const closePopout = useMemberPopoutStore((state) => state.closePopout);
  const member = useServerStore((state) =>
    popout ? state.members[popout.serverId]?.find((entry) => entry.userId === popout.userId) : undefined,
  );
  if (!popout) return null;
  return (
    <section className="stand-in stand-in-floating" aria-label={member?.displayName ?? popout.userId}>
      <strong>{member?.nickname || member?.displayName || popout.userId}</strong>
      <button type="button" className="ghost-button-inline" onClick={closePopout}>
        {t('common.close')}
      </button>
    </section>
  );
}
