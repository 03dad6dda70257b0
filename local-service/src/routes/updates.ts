/**
 * The desktop update endpoint: GET /downloads/desktop/latest.json answers a
 * release manifest whose package (the new executable, kind "bin") is served
 * from /downloads/desktop/ and signed with the test-only minisign key in
 * fixtures/. Tests choose what is offered through /__test__/updates.
 *
 * By default the offered release is the client's own version, so a shell that
 * checks at start-up finds nothing to install.
 */
import { createHash, createPrivateKey, sign, type KeyObject } from 'node:crypto';
import { readFileSync } from 'node:fs';
import type { ServerResponse } from 'node:http';
import { programVersion } from '../../../tools/version/programVersion.mjs';
import { ApiError, isObject } from '../http.js';
import type { Reply } from '../http.js';

export const updatesControlPath = '/__test__/updates';
const manifestPath = '/downloads/desktop/latest.json';
const packagePrefix = '/downloads/desktop/packages/';

interface UpdateOffer {
  version: string;
  notes: string | null;
  pubDate: string | null;
  /** The package bytes; an ELF header so the shell takes it for an executable. */
  package: Buffer;
  /** Sign other bytes than the package, so verification fails. */
  brokenSignature: boolean;
  /** Answer the package download with this status, or cut the connection mid-body. */
  failDownload: number | 'drop' | null;
}

function defaultOffer(): UpdateOffer {
  return {
    version: programVersion(),
    notes: null,
    pubDate: null,
    package: Buffer.concat([Buffer.from([0x7f, 0x45, 0x4c, 0x46]), Buffer.from(' local test package\n')]),
    brokenSignature: false,
    failDownload: null,
  };
}

interface SigningKey {
  id: Buffer;
  key: KeyObject;
}

const b64url = (bytes: Buffer) => bytes.toString('base64url');

/** The unencrypted minisign secret key file of the local test service. */
function loadTestSigningKey(): SigningKey {
  const text = readFileSync(new URL('../../fixtures/updater-test.key', import.meta.url), 'utf8');
  const raw = Buffer.from(text.split('\n')[1] ?? '', 'base64');
  // alg(2) kdf(2) checksum alg(2) salt(32) opslimit(8) memlimit(8), then key id(8) and the Ed25519 secret key(64).
  if (raw.length !== 158 || raw.subarray(2, 4).toString() !== '\0\0') throw new Error('unusable test signing key');
  const id = raw.subarray(54, 62);
  const secret = raw.subarray(62, 126);
  const key = createPrivateKey({
    key: { kty: 'OKP', crv: 'Ed25519', d: b64url(secret.subarray(0, 32)), x: b64url(secret.subarray(32, 64)) },
    format: 'jwk',
  });
  return { id, key };
}

/** The text of a .minisig file over `bytes` (hashed algorithm "ED"). */
function minisign(bytes: Buffer, signer: SigningKey, trustedComment: string): string {
  const digest = createHash('blake2b512').update(bytes).digest();
  const signature = sign(null, digest, signer.key);
  const global = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), signer.key);
  const line = Buffer.concat([Buffer.from('ED'), signer.id, signature]).toString('base64');
  return `untrusted comment: signature from the local test key\n${line}\ntrusted comment: ${trustedComment}\n${global.toString('base64')}\n`;
}

export class UpdateChannel {
  offer: UpdateOffer = defaultOffer();
  private signer: SigningKey | null = null;

  reset(): void {
    this.offer = defaultOffer();
  }

  /** Changes what is offered; fields not given keep their value. */
  set(input: unknown): UpdateOffer {
    if (!isObject(input)) throw new ApiError(400, 'control.invalid_update', 'The update offer must be an object.');
    const next = { ...this.offer };
    if (input.version !== undefined) {
      if (typeof input.version !== 'string') throw new ApiError(400, 'control.invalid_update', 'version must be text.');
      next.version = input.version;
    }
    for (const key of ['notes', 'pubDate'] as const) {
      if (input[key] === undefined) continue;
      if (input[key] !== null && typeof input[key] !== 'string') {
        throw new ApiError(400, 'control.invalid_update', `${key} must be text or null.`);
      }
      next[key] = input[key] as string | null;
    }
    if (input.packageBase64 !== undefined) {
      if (typeof input.packageBase64 !== 'string') throw new ApiError(400, 'control.invalid_update', 'packageBase64 must be text.');
      next.package = Buffer.from(input.packageBase64, 'base64');
    }
    if (input.brokenSignature !== undefined) next.brokenSignature = input.brokenSignature === true;
    if (input.failDownload !== undefined) {
      const f = input.failDownload;
      if (f !== null && f !== 'drop' && !(typeof f === 'number' && Number.isInteger(f) && f >= 400 && f <= 599)) {
        throw new ApiError(400, 'control.invalid_update', 'failDownload must be null, "drop" or an error status.');
      }
      next.failDownload = f;
    }
    this.offer = next;
    return next;
  }

  describe(): Record<string, unknown> {
    const { package: bytes, ...rest } = this.offer;
    return { ...rest, packageBytes: bytes.length };
  }

  private packageName(): string {
    return `quorvel-${this.offer.version.replace(/[^A-Za-z0-9.+-]/g, '_')}.bin`;
  }

  manifest(origin: string): Record<string, unknown> {
    this.signer ??= loadTestSigningKey();
    const name = this.packageName();
    const signed = this.offer.brokenSignature ? Buffer.concat([this.offer.package, Buffer.from([0])]) : this.offer.package;
    const signature = Buffer.from(minisign(signed, this.signer, `timestamp:0\tfile:${name}`)).toString('base64');
    return {
      version: this.offer.version,
      notes: this.offer.notes,
      pub_date: this.offer.pubDate,
      platforms: { 'linux-x86_64-bin': { url: `${origin}${packagePrefix}${encodeURIComponent(name)}`, signature } },
    };
  }

  /** Answers the update routes; false for any other path. */
  handle(res: ServerResponse, method: string, path: string, origin: string): boolean {
    if (path !== manifestPath && !path.startsWith(packagePrefix)) return false;
    if (method !== 'GET') {
      res.writeHead(405).end();
      return true;
    }
    if (path === manifestPath) {
      const text = JSON.stringify(this.manifest(origin));
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) }).end(text);
      return true;
    }
    if (decodeURIComponent(path.slice(packagePrefix.length)) !== this.packageName()) {
      res.writeHead(404).end();
      return true;
    }
    const failure = this.offer.failDownload;
    if (typeof failure === 'number') {
      res.writeHead(failure).end();
      return true;
    }
    const bytes = this.offer.package;
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
    if (failure === 'drop') {
      res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => res.destroy());
      return true;
    }
    res.end(bytes);
    return true;
  }

  /** The control route: GET shows the offer, POST changes it, DELETE resets it. */
  control(method: string, body: unknown): Reply {
    if (method === 'GET') return { status: 200, body: this.describe() };
    if (method === 'POST') {
      this.set(body);
      return { status: 200, body: this.describe() };
    }
    if (method === 'DELETE') {
      this.reset();
      return { status: 204 };
    }
    throw new ApiError(405, 'method_not_allowed', 'Method not allowed.');
  }
}
