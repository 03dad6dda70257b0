// A CSS url() of an address the service sent: quoted, with the characters that
// could end the string or the declaration escaped, so an address can only ever
// be an address.
export function cssUrl(address: string): string {
  const escaped = address.replace(/[\\"]/g, (character) => `\\${character}`).replace(/[\n\r\f]/g, (character) => `\\${character.charCodeAt(0).toString(16)} `);
  return `url("${escaped}")`;
}

const bannerShade = 'linear-gradient(180deg, rgba(6, 10, 18, 0.08), rgba(6, 10, 18, 0.72))';

/** The banner's background: the shade over the image. */
export function bannerBackground(backgroundUrl: string): string {
  return `${bannerShade}, ${cssUrl(backgroundUrl)}`;
}
