// The transfer commands as the page reaches them in the real shell: a refused
// link scheme, and an upload of a few MiB handed over as a Uint8Array arriving
// at a local storage stand-in byte for byte.
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchShell, type Shell } from './support/shell';

interface Received {
  method: string;
  headers: IncomingHttpHeaders;
  body: Buffer;
}

// The same bytes on both sides: a counter-based pattern, not all zeros.
function pattern(n: number): Uint8Array {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 31 + (i >> 10)) & 255;
  return bytes;
}

describe('the transfer commands in the real shell', () => {
  let shell: Shell;
  let storage: Server;
  let port = 0;
  const received: Received[] = [];

  beforeAll(async () => {
    storage = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (chunk: Buffer) => chunks.push(chunk));
      req.on('end', () => {
        received.push({ method: req.method ?? '', headers: req.headers, body: Buffer.concat(chunks) });
        res.writeHead(204).end();
      });
    });
    await new Promise<void>((resolve) => storage.listen(0, '127.0.0.1', resolve));
    port = (storage.address() as AddressInfo).port;
    shell = await launchShell();
    await shell.page.waitFor('window.__QUORVEL__ && window.__QUORVEL__.windowLabel', { description: 'the runtime' });
  });

  afterAll(async () => {
    await shell?.stop();
    await new Promise((resolve) => storage?.close(resolve));
  });

  it('refuses a link that is not http or https with the exact text', async () => {
    const answers = await shell.page.evaluate(`(async () => {
      const q = window.__QUORVEL__;
      const settle = (p) => p.then((value) => ({ ok: value }), (error) => ({ error }));
      return {
        mail: await settle(q.invoke('open_external_url', { url: 'mailto:someone@example.com' })),
        own: await settle(q.invoke('open_external_url', { url: 'quorvel://invite/abc' })),
        bare: await settle(q.invoke('open_external_url', { url: 'example.com/x' })),
      };
    })()`);
    expect(answers).toEqual({
      mail: { error: 'Yalnızca http veya https bağlantıları açılabilir.' },
      own: { error: 'Yalnızca http veya https bağlantıları açılabilir.' },
      bare: { error: 'Geçersiz bağlantı.' },
    });
  });

  it('uploads a Uint8Array of a few MiB byte for byte', async () => {
    const size = 5 * 1024 * 1024 + 3;
    const answer = await shell.page.evaluate(`(async () => {
      const bytes = (${pattern.toString()})(${size});
      try {
        return { ok: await window.__QUORVEL__.invoke('upload_presigned_post', {
          url: 'http://127.0.0.1:${port}/bucket',
          fields: { key: 'uploads/big.bin', 'Content-Type': 'application/octet-stream', policy: 'p' },
          fileName: 'big.bin',
          fileBytes: bytes,
        }) };
      } catch (error) {
        return { error: String(error) };
      }
    })()`);
    expect(answer).toEqual({ ok: null });
    expect(received).toHaveLength(1);
    const request = received[0]!;
    expect(request.method).toBe('POST');
    const boundary = /^multipart\/form-data; boundary=([0-9a-f]{16}(?:-[0-9a-f]{16}){3})$/.exec(
      String(request.headers['content-type']),
    )?.[1];
    expect(boundary).toBeDefined();
    const part = (name: string, value: string) =>
      `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`;
    const expected = Buffer.concat([
      Buffer.from(
        part('key', 'uploads/big.bin') +
          part('Content-Type', 'application/octet-stream') +
          part('policy', 'p') +
          `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="big.bin"\r\n` +
          `Content-Type: application/octet-stream\r\n\r\n`,
      ),
      Buffer.from(pattern(size)),
      Buffer.from(`\r\n--${boundary}--\r\n`),
    ]);
    expect(request.headers['content-length']).toBe(String(expected.length));
    expect(request.body.equals(expected)).toBe(true);
  });
});
