// The faces the first screens draw with (the sign-in card, the loading card,
// the workspace's headings, lists and dock), loaded as the page starts. The
// engine loads a face only when a text first needs it, and the workspace is
// drawn in one render: its text waited for its faces to load after it was
// in the page, though their files had been fetched long before.
import { translate } from '../i18n';

const firstFaces = ['400 1em Inter', '500 1em Inter', '600 1em Inter', '700 1em Inter', '800 1em Inter', '700 1em Manrope', '800 1em Manrope'];

/**
 * Starts loading each first face for the letters the first screens show in
 * the interface's language (Turkish needs the Latin Extended faces too). A
 * face that fails is left to the engine, which falls back as it would anyway.
 */
export function loadFirstFaces(): void {
  const fonts = globalThis.document?.fonts;
  if (!fonts) return;
  const sample = [translate('login.title.login'), translate('app.page.loading.title'), translate('app.page.loading.body')].join(' ');
  for (const face of firstFaces) fonts.load(face, sample).catch(() => undefined);
}
