import { describe, expect, it } from 'vitest';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';
import { keySegmentOf } from './objectStore.js';

const { call, as } = useLocalService();

describe('object keys from file names', () => {
  it.each([
    ['cat.png', 'cat.png'],
    ['a/b\\c?d#e%f"g<h>i.txt', 'a_b_c_d_e_f_g_h_i.txt'],
    ['  ', 'file'],
    ['rapor 🎉.pdf', 'rapor 🎉.pdf'],
  ])('keeps %j as the segment %j', (name, segment) => {
    expect(keySegmentOf(name)).toBe(segment);
  });

  it.each(['a\ud800b.png', 'a\udc00.png', '\udfff\ud800.png', 'end\udbff'])('refuses the lone surrogate in %j as a bad request', (name) => {
    expect(() => keySegmentOf(name)).toThrow(expect.objectContaining({ status: 400 }));
  });

  it('answers an upload session for such a name with 400 and the usual error shape', async () => {
    const path = `/api/channels/${socialFixtureIds.channels.general}/messages/attachments/upload-session`;
    const refused = await call('POST', path, as('alice', { fileName: 'a\ud800b.png', contentType: 'image/png', size: 3 }));
    expect(refused.status).toBe(400);
    expect(refused.body).toEqual({ code: 'messages.attachment_file_name_invalid', message: expect.any(String) });
    const paired = await call('POST', path, as('alice', { fileName: 'a\ud83c\udf89.png', contentType: 'image/png', size: 3 }));
    expect(paired.status).toBe(200);
  });
});
