// The shell's own events and the deep-link facility's new-link event.
import { listen, type Remover } from './transport';
import type { TrayActionPayload, UpdaterProgressPayload } from './types';

export const trayActionEvent = 'quorvel://tray-action';
export const updaterProgressEvent = 'quorvel://updater-progress';
export const deepLinkNewUrlEvent = 'deep-link://new-url';

/** Calls the handler with each tray choice (log-out, presence). */
export function listenTrayAction(handler: (payload: TrayActionPayload) => void): Promise<Remover> {
  return listen<TrayActionPayload>(trayActionEvent, (event) => handler(event.payload));
}

/** Calls the handler with each progress event of an update install. */
export function listenUpdaterProgress(handler: (payload: UpdaterProgressPayload) => void): Promise<Remover> {
  return listen<UpdaterProgressPayload>(updaterProgressEvent, (event) => handler(event.payload));
}

/** Calls the handler with the links of each deep link that arrives while the page runs. */
export function listenDeepLinks(handler: (urls: string[]) => void): Promise<Remover> {
  return listen<unknown>(deepLinkNewUrlEvent, (event) => {
    const urls = Array.isArray(event.payload) ? event.payload.filter((url): url is string => typeof url === 'string') : [];
    handler(urls);
  });
}
