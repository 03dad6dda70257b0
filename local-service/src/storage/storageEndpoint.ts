// The bucket's HTTP side: the presigned POST that stores an object, and plain
// GETs that serve it back. Checked as object storage checks a form: the
// signature over the policy, its expiry, and every condition it names.
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { ServiceCore } from '../core.js';
import { splitUrl } from '../http.js';
import { userFileHeaders } from './downloadHeaders.js';
import { boundaryOf, parseMultipart, type FormPart } from './multipart.js';
import { bucketOf, maxAttachmentBytes, signatureMatches, storagePath } from './objectStore.js';

/** Room for the form's text fields around the largest file. */
const maxFormBytes = maxAttachmentBytes + 64 * 1024;

class StorageError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
  ) {
    super(code);
  }
}

function reply(res: ServerResponse, status: number, code?: string): void {
  if (!code) {
    res.writeHead(status).end();
    return;
  }
  const text = `<?xml version="1.0" encoding="UTF-8"?><Error><Code>${code}</Code></Error>`;
  res.writeHead(status, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(text) }).end(text);
}

async function readForm(req: IncomingMessage): Promise<Buffer> {
  const declared = Number(req.headers['content-length'] ?? NaN);
  if (Number.isFinite(declared) && declared > maxFormBytes) throw new StorageError(413, 'EntityTooLarge');
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > maxFormBytes) throw new StorageError(413, 'EntityTooLarge');
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

interface PolicyDocument {
  expiration: string;
  conditions: unknown[];
}

function decodePolicy(text: string): PolicyDocument {
  try {
    const document = JSON.parse(Buffer.from(text, 'base64').toString('utf8')) as PolicyDocument;
    if (typeof document.expiration !== 'string' || !Array.isArray(document.conditions)) throw new Error('shape');
    return document;
  } catch {
    throw new StorageError(400, 'InvalidPolicyDocument');
  }
}

/** Every condition of the policy holds for these fields and this file size. */
function checkConditions(document: PolicyDocument, fields: Map<string, string>, fileSize: number): void {
  for (const condition of document.conditions) {
    if (Array.isArray(condition) && condition[0] === 'content-length-range') {
      const [, min, max] = condition as [string, number, number];
      if (fileSize > max) throw new StorageError(413, 'EntityTooLarge');
      if (fileSize < min) throw new StorageError(400, 'EntityTooSmall');
      continue;
    }
    if (condition && typeof condition === 'object' && !Array.isArray(condition)) {
      for (const [name, value] of Object.entries(condition as Record<string, string>)) {
        if (name === 'bucket') continue;
        if (fields.get(name) !== value) throw new StorageError(403, 'AccessDenied');
      }
      continue;
    }
    throw new StorageError(400, 'InvalidPolicyDocument');
  }
}

function store(core: ServiceCore, parts: FormPart[]): void {
  const fileIndex = parts.findIndex((part) => part.name === 'file' && part.fileName !== null);
  // The file comes last: storage ignores nothing after it, so a form with more is refused.
  if (fileIndex < 0 || fileIndex !== parts.length - 1) throw new StorageError(400, 'InvalidArgument');
  const fields = new Map<string, string>();
  for (const part of parts.slice(0, fileIndex)) {
    if (part.fileName !== null || fields.has(part.name)) throw new StorageError(400, 'InvalidArgument');
    fields.set(part.name, part.data.toString('utf8'));
  }
  const policy = fields.get('policy');
  const signature = fields.get('x-amz-signature');
  if (!policy || !signature || !signatureMatches(core.settings.signingSecret, policy, signature)) {
    throw new StorageError(403, 'SignatureDoesNotMatch');
  }
  const document = decodePolicy(policy);
  if (!(Date.parse(document.expiration) > core.clock.nowMs())) throw new StorageError(403, 'AccessDenied');
  const file = parts[fileIndex]!;
  checkConditions(document, fields, file.data.length);

  const key = fields.get('key') ?? '';
  const grant = bucketOf(core.state).grants.get(key);
  if (!grant) throw new StorageError(403, 'AccessDenied');
  bucketOf(core.state).objects.set(key, { ...grant, bytes: Buffer.from(file.data) });
}

function serve(core: ServiceCore, res: ServerResponse, key: string, query: URLSearchParams, headOnly: boolean): void {
  const object = bucketOf(core.state).objects.get(key);
  const expires = query.get('expires');
  const signature = query.get('signature');
  if (expires !== null || signature !== null) {
    const valid =
      expires !== null &&
      signature !== null &&
      signatureMatches(core.settings.signingSecret, `${key}\n${expires}`, signature) &&
      Number(expires) * 1000 > core.clock.nowMs();
    if (!valid) return reply(res, 403, 'AccessDenied');
  }
  if (!object) return reply(res, 404, 'NoSuchKey');
  res.writeHead(200, {
    ...userFileHeaders(object.fileName),
    'Content-Type': object.contentType,
    'Content-Length': object.bytes.length,
    'Cache-Control': 'private, max-age=300',
  });
  res.end(headOnly ? undefined : object.bytes);
}

function keyOf(path: string): string | null {
  if (!path.startsWith(`${storagePath}/`)) return null;
  try {
    return path
      .slice(storagePath.length + 1)
      .split('/')
      .map((segment) => decodeURIComponent(segment))
      .join('/');
  } catch {
    return null;
  }
}

/** Answers the bucket's requests; false for any other path. */
export async function handleStorage(core: ServiceCore, req: IncomingMessage, res: ServerResponse): Promise<boolean> {
  const { path, query } = splitUrl(req);
  if (path !== storagePath && !path.startsWith(`${storagePath}/`)) return false;
  const method = (req.method ?? 'GET').toUpperCase();
  const entry = core.log.arrived(req, { at: core.clock.nowMs(), method, path, query: Object.fromEntries(query), route: storagePath });
  const rule = core.failures.take(method, path);
  if (rule?.status !== undefined) {
    entry.injected = true;
    entry.status = rule.status;
    req.resume();
    reply(res, rule.status, 'InjectedFailure');
    return true;
  }
  try {
    if (method === 'POST' && path === storagePath) {
      const boundary = boundaryOf(req.headers['content-type']);
      if (!boundary) throw new StorageError(400, 'InvalidArgument');
      const parts = parseMultipart(await readForm(req), boundary);
      if (!parts) throw new StorageError(400, 'MalformedPOSTRequest');
      store(core, parts);
      entry.status = 204;
      reply(res, 204);
      return true;
    }
    const key = keyOf(path);
    if ((method === 'GET' || method === 'HEAD') && key) {
      serve(core, res, key, query, method === 'HEAD');
      entry.status = res.statusCode;
      return true;
    }
    throw new StorageError(405, 'MethodNotAllowed');
  } catch (error) {
    const failure = error instanceof StorageError ? error : new StorageError(500, 'InternalError');
    entry.status = failure.status;
    // Let the client finish sending before the refusal, or it sees a reset instead.
    req.resume();
    reply(res, failure.status, failure.code);
    return true;
  }
}
