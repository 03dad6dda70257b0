import { labelText, type LabelKind } from '../format';
import type { UserLabel } from '../records';

interface LabelProps {
  text: UserLabel | null | undefined;
  kind?: LabelKind;
  className?: string;
}

/** A user-controlled label in its shown form, isolated from the text around it (a <bdi> takes its direction from its own first strong letter). */
export function Label({ text, kind = 'name', className }: LabelProps) {
  return <bdi className={className}>{labelText(text, kind)}</bdi>;
}
