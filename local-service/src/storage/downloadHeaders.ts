// How a stored user file is served: always as a download, never as a page of
// this origin. A browser that opens the address saves the file; nothing in it
// runs, whatever its type says or its bytes look like.

// Direction controls, invisible format characters and control characters leave
// the saved name; characters no file system keeps in a name become "_".
const unsavedCharacters = /[\p{Cf}\p{Cc}]/gu;
const unsavableCharacters = /[<>:"/\\|?*]/g;

/** The name a download saves under. */
function savedFileName(fileName: string): string {
  const cleaned = fileName.replace(unsavedCharacters, '').replace(unsavableCharacters, '_').replace(/^[\s.~]+/, '').trim();
  return cleaned || 'download';
}

/** `attachment` with the cleaned name: an ASCII fallback and the UTF-8 form (RFC 6266). */
export function attachmentDisposition(fileName: string): string {
  const saved = savedFileName(fileName);
  const ascii = saved.replace(/[^\x20-\x7e]/g, '_').replace(/[%']/g, '_');
  const encoded = encodeURIComponent(saved).replace(/['()*]/g, (character) => `%${character.charCodeAt(0).toString(16).toUpperCase()}`);
  return `attachment; filename="${ascii}"; filename*=UTF-8''${encoded}`;
}

/** The headers every stored file is served with. */
export function userFileHeaders(fileName: string): Record<string, string> {
  return {
    'Content-Disposition': attachmentDisposition(fileName),
    'X-Content-Type-Options': 'nosniff',
    // Opened all the same, it is a sandboxed document with no script, no
    // request and no frame of its own.
    'Content-Security-Policy': "default-src 'none'; sandbox",
  };
}
