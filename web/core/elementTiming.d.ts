// The engine records when an element carrying `elementtiming` was first
// painted; the start-up benchmark reads those entries from outside the page.
import 'react';

declare module 'react' {
  // The merged interface must repeat React's own type parameter.
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  interface HTMLAttributes<T> {
    elementtiming?: string;
  }
}
