// Build settings of the web client. The desktop build passes the origins from
// CMake; without them the client talks to the local service on its default port.

/** Where the local service listens when started with its defaults. */
const localServiceOrigin = 'http://127.0.0.1:5080';

function origin(value: string | undefined, fallback: string): string {
  const text = (value ?? '').trim() || fallback;
  return text.replace(/\/+$/, '');
}

/** The service's API origin (scheme, host and port, no trailing slash). */
const apiOrigin = origin(import.meta.env.VITE_API_ORIGIN, localServiceOrigin);

/** The base of every REST path. */
export const apiBaseUrl = `${apiOrigin}/api`;

/** The realtime hub. */
export const hubUrl = `${apiOrigin}/hubs/chat`;

/** The service's web origin; invite links are built on it. The local service serves both. */
export const webOrigin = origin(import.meta.env.VITE_WEB_ORIGIN, apiOrigin);

/** The program's version, given to the build from the project's one source. */
export const appVersion: string = import.meta.env.VITE_APP_VERSION;
