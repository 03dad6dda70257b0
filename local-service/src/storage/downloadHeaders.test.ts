import { describe, expect, it } from 'vitest';
import { attachmentDisposition } from './downloadHeaders.js';

describe('the disposition of a stored file', () => {
  it.each([
    ['plan.pdf', `attachment; filename="plan.pdf"; filename*=UTF-8''plan.pdf`],
    // An override would turn the saved name around: it goes, as control characters do.
    ['invoice\u202Efdp.exe', `attachment; filename="invoicefdp.exe"; filename*=UTF-8''invoicefdp.exe`],
    ['a\r\nb.txt', `attachment; filename="ab.txt"; filename*=UTF-8''ab.txt`],
    // Quotes and separators cannot end the parameter or name a folder; other letters keep their UTF-8 form.
    ['"x"/..\\y.txt', `attachment; filename="_x__.._y.txt"; filename*=UTF-8''_x__.._y.txt`],
    ['çay ☕.txt', `attachment; filename="_ay _.txt"; filename*=UTF-8''%C3%A7ay%20%E2%98%95.txt`],
    ['~.hidden', `attachment; filename="hidden"; filename*=UTF-8''hidden`],
    ['\u200B', `attachment; filename="download"; filename*=UTF-8''download`],
  ])('%j', (name, header) => {
    expect(attachmentDisposition(name)).toBe(header);
  });
});
