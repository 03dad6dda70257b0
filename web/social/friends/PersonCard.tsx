import type { ReactNode } from 'react';
import { avatarInitial, formatDateTime, labelText } from '../../core/format';
import { useI18n } from '../../core/i18n';
import { normalizePresence, presenceAppearance } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import type { UserLabel } from '../../core/records';

interface CardPerson {
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: string | null;
  status: unknown;
}

const requestTimeOptions: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

/** A person of the search or of a request: avatar, names, presence (and the request's time), actions. */
export function PersonCard({ person, requestedAt, children }: { person: CardPerson; requestedAt?: string; children?: ReactNode }) {
  const { t, locale } = useI18n();
  const presence = presenceAppearance(normalizePresence(person.status));
  return (
    <div className="friend-request-user-card">
      <div className="friend-request-avatar">
        {person.avatarUrl ? <img src={person.avatarUrl} alt={labelText(person.displayName)} /> : <span>{avatarInitial(person.displayName)}</span>}
      </div>
      <div className="friend-request-user-copy">
        <strong className="friend-request-user-name">
          <Label text={person.displayName} />
        </strong>
        <span className="friend-request-user-handle">
          @<Label text={person.username} kind="handle" />
        </span>
        <span className="friend-request-user-meta">
          <span style={{ color: presence.color }}>{t(presence.labelKey)}</span>
          {requestedAt === undefined ? null : ` / ${formatDateTime(requestedAt, requestTimeOptions, locale)}`}
        </span>
      </div>
      {children ? <div className="friend-request-actions">{children}</div> : null}
    </div>
  );
}

/** A button that shows its busy text and is disabled while its own action runs. */
export function ActionButton({
  primary = false,
  busy,
  label,
  busyLabel,
  onClick,
}: {
  primary?: boolean;
  busy: boolean;
  label: string;
  busyLabel?: string;
  onClick: () => void;
}) {
  return (
    <button type="button" className={primary ? 'primary-button-inline' : 'ghost-button-inline'} disabled={busy} onClick={onClick}>
      {busy && busyLabel ? busyLabel : label}
    </button>
  );
}

/** The kicker and title that open each section. */
export function SectionHeading({ kicker, title }: { kicker: string; title: string }) {
  return (
    <div className="friend-request-section-heading">
      <span className="section-kicker">{kicker}</span>
      <h3 className="friend-request-section-title">{title}</h3>
    </div>
  );
}
