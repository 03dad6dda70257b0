import { createHash, createPublicKey, verify } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { useLocalService } from './testing.js';

const local = useLocalService({ signIn: [] });

const offer = (body: unknown) =>
  fetch(`${local.service.origin}/__test__/updates`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });

interface Manifest {
  version: string;
  notes: string | null;
  pub_date: string | null;
  platforms: Record<string, { url: string; signature: string }>;
}

async function manifest(): Promise<Manifest> {
  const res = await fetch(`${local.service.origin}/downloads/desktop/latest.json`);
  expect(res.status).toBe(200);
  return (await res.json()) as Manifest;
}

// minisign verification as the shell does it, with the committed test public key.
function verifies(bytes: Buffer, signatureB64: string): boolean {
  const pubLines = readFileSync(new URL('../fixtures/updater-test.pub', import.meta.url), 'utf8').split('\n');
  const pub = Buffer.from(pubLines[1] ?? '', 'base64');
  const key = createPublicKey({ key: { kty: 'OKP', crv: 'Ed25519', x: pub.subarray(10).toString('base64url') }, format: 'jwk' });
  const lines = Buffer.from(signatureB64, 'base64').toString('utf8').split('\n');
  const sig = Buffer.from(lines[1] ?? '', 'base64');
  const comment = (lines[2] ?? '').replace(/^trusted comment: /, '');
  if (sig.subarray(0, 2).toString() !== 'ED' || !sig.subarray(2, 10).equals(pub.subarray(2, 10))) return false;
  const digest = createHash('blake2b512').update(bytes).digest();
  return (
    verify(null, digest, key, sig.subarray(10)) &&
    verify(null, Buffer.concat([sig.subarray(10), Buffer.from(comment)]), key, Buffer.from(lines[3] ?? '', 'base64'))
  );
}

describe('the desktop update endpoint', () => {
  it('offers the client its own version by default, so nothing is installed', async () => {
    const m = await manifest();
    expect(m.version).toBe('0.1.5');
    expect(Object.keys(m.platforms)).toEqual(['linux-x86_64-bin']);
  });

  it('serves the offered release with a package signed by the test key', async () => {
    const bytes = Buffer.from('\x7fELF new build');
    await offer({ version: '0.2.0', notes: 'Yeni', pubDate: '2025-03-01T09:05:00Z', packageBase64: bytes.toString('base64') });
    const m = await manifest();
    expect(m).toMatchObject({ version: '0.2.0', notes: 'Yeni', pub_date: '2025-03-01T09:05:00Z' });
    const entry = m.platforms['linux-x86_64-bin']!;
    const res = await fetch(entry.url);
    expect(res.status).toBe(200);
    const downloaded = Buffer.from(await res.arrayBuffer());
    expect(downloaded.equals(bytes)).toBe(true);
    expect(verifies(downloaded, entry.signature)).toBe(true);
  });

  it('can break the signature or the download, and a reset undoes it', async () => {
    await offer({ version: '0.2.0', brokenSignature: true, failDownload: 404 });
    const entry = (await manifest()).platforms['linux-x86_64-bin']!;
    const res = await fetch(entry.url);
    expect(res.status).toBe(404);
    await offer({ failDownload: null });
    const bytes = Buffer.from(await (await fetch(entry.url)).arrayBuffer());
    expect(verifies(bytes, entry.signature)).toBe(false);
    expect((await offer({ failDownload: 200 })).status).toBe(400);
    await fetch(`${local.service.origin}/__test__/reset`, { method: 'POST' });
    expect((await manifest()).version).toBe('0.1.5');
  });
});
