// One connection badge of the profile card: an icon and four bars.
import type { ReactNode } from 'react';
import { badgeBarHeights, type ConnectionBadgeMeta } from './profileCardMeta';

interface ConnectionBadgeProps {
  icon: ReactNode;
  meta: ConnectionBadgeMeta;
}

export function ConnectionBadge({ icon, meta }: ConnectionBadgeProps) {
  const variantClass = `is-${meta.variant}`;
  return (
    <span className="profile-connection-badge" data-tooltip={meta.tooltip} aria-label={meta.tooltip} role="img">
      <span className={`profile-connection-icon ${variantClass}`} aria-hidden="true">
        {icon}
      </span>
      <span className={`profile-ping-indicator ${variantClass}`} aria-hidden="true">
        {badgeBarHeights.map((height, index) => {
          const state = meta.variant === 'offline' ? ' is-offline' : index < meta.activeBars ? ' is-active' : '';
          return <span key={height} className={`profile-ping-bar${state}`} style={{ height }} />;
        })}
      </span>
    </span>
  );
}
