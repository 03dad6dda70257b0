import type { Handler } from '../core.js';
import { authHandlers } from './auth.js';
import { serverHandlers } from './servers.js';
import { userHandlers } from './users.js';

/** Implemented routes, keyed "METHOD /api/path/{template}". */
export const handlers: Record<string, Handler> = {
  ...authHandlers,
  ...serverHandlers,
  ...userHandlers,
};
