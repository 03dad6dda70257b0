// At most one typing signal per 2,000 ms while the draft is not empty. The
// composer is mounted per place, so the signal it sends never changes.
import { useEffect, useState } from 'react';
import { createTypingThrottle } from '../realtime/typingThrottle';

export function useTypingSignal(send: () => Promise<void>) {
  const [signal] = useState(() => {
    const throttle = createTypingThrottle(send);
    return {
      throttle,
      /** Called with each new value of the draft. */
      changed: (value: string) => {
        if (value !== '') throttle.notify();
      },
    };
  });
  useEffect(() => () => signal.throttle.reset(), [signal]);
  return signal;
}
