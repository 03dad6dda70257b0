// The sidebar hands its voice-user state to the rows and lists through this, so
// the tree between them does not pass it along.
import { createContext, useContext } from 'react';
import type { VoiceUsers } from './useVoiceUsers';

export const VoiceUsersContext = createContext<VoiceUsers | null>(null);

export function useVoiceUsersContext(): VoiceUsers | null {
  return useContext(VoiceUsersContext);
}
