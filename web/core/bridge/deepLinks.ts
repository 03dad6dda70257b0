// Deep links of the program's own scheme and the sign-in parameters of the
// page's start address.
import { invoke, isDesktopRuntime } from './transport';
import type { DeepLinkTarget } from './types';

/** The scheme as the URL parser gives it: lower case, with the colon. */
export const deepLinkScheme = 'quorvel:';

function noTarget(): DeepLinkTarget {
  return { handoffCode: null, inviteCode: null };
}

function trimmedOrNull(value: string | null | undefined): string | null {
  const trimmed = value?.trim();
  return trimmed ? trimmed : null;
}

/**
 * The host and path of a parsed link. Engines before the standard's rules for
 * other schemes (the shell's view among them) give such a URL no host:
 * "quorvel://auth?code=1" reads as the path "//auth". Both forms mean the same.
 */
export function linkHostAndPath(url: Pick<URL, 'hostname' | 'pathname'>): { host: string; path: string } {
  if (url.hostname) return { host: url.hostname, path: url.pathname };
  const authority = /^\/\/([^/?#]*)(.*)$/s.exec(url.pathname);
  if (authority) return { host: authority[1] ?? '', path: authority[2] ?? '' };
  return { host: '', path: url.pathname };
}

/** Reads a link such as "quorvel://auth?code=…&invite=…" or "quorvel://invite/CODE". */
export function parseDeepLink(text: string): DeepLinkTarget {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return noTarget();
  }
  if (url.protocol !== deepLinkScheme) return noTarget();
  const { host, path } = linkHostAndPath(url);
  switch (host.toLowerCase()) {
    case 'auth':
      return {
        handoffCode: trimmedOrNull(url.searchParams.get('code')),
        inviteCode: trimmedOrNull(url.searchParams.get('invite')),
      };
    case 'invite':
      return { handoffCode: null, inviteCode: trimmedOrNull(path.replace(/^\/+/, '')) };
    default:
      return noTarget();
  }
}

/** The first link of the list that asks for something; both null when none does. */
export function pickDeepLinkTarget(urls: readonly unknown[] | null | undefined): DeepLinkTarget {
  if (!Array.isArray(urls)) return noTarget();
  for (const url of urls) {
    if (typeof url !== 'string') continue;
    const target = parseDeepLink(url);
    if (target.handoffCode !== null || target.inviteCode !== null) return target;
  }
  return noTarget();
}

/** The deep link the program was started with, as a list of links, or null. */
export async function getCurrentDeepLinks(): Promise<string[] | null> {
  if (!isDesktopRuntime()) return null;
  const answer = await invoke<unknown>('plugin:deep-link|get_current');
  return Array.isArray(answer) ? answer.filter((url): url is string => typeof url === 'string') : null;
}

const launchParamNames = ['code', 'invite'] as const;

/** The handoff and invite codes of the page's own address. */
export function readLaunchParams(): DeepLinkTarget {
  const params = new URLSearchParams(window.location.search);
  return { handoffCode: trimmedOrNull(params.get('code')), inviteCode: trimmedOrNull(params.get('invite')) };
}

/**
 * Drops the handoff and invite codes from the address without reloading, so
 * neither a reload nor the back button brings them back. Every other
 * parameter and the fragment stay.
 */
export function clearLaunchParams(): void {
  const url = new URL(window.location.href);
  for (const name of launchParamNames) url.searchParams.delete(name);
  window.history.replaceState({}, '', url.toString());
}
