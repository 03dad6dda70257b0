// What the browser end-to-end tests do at the local service beside the page:
// REST calls as a demo user, as that user's own client would make them, and
// waits until a user's hub connection is up.
import type { RunningService } from '@quorvel/local-service';
import { expect } from 'vitest';

import { eventually } from './eventually';

export interface Credentials {
  identifier: string;
  password: string;
}

/** Signs the user in over REST and gives the access token. */
export async function tokenOf(service: RunningService, credentials: Credentials): Promise<string> {
  const login = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(credentials),
  });
  if (!login.ok) throw new Error(`signing in ${credentials.identifier}: ${login.status}`);
  return ((await login.json()) as { accessToken: string }).accessToken;
}

/** One call to the API (`path` from /api on) as the user, with a JSON body when given one. */
export async function callAs(service: RunningService, credentials: Credentials, method: string, path: string, body?: unknown): Promise<Response> {
  const accessToken = await tokenOf(service, credentials);
  return fetch(`${service.origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** Posts a message in the channel as the user and gives its id. */
export async function postMessage(service: RunningService, credentials: Credentials, channelId: string, content: string): Promise<string> {
  const sent = await callAs(service, credentials, 'POST', `/api/channels/${channelId}/messages`, { content });
  expect(sent.status).toBe(200);
  return ((await sent.json()) as { id: string }).id;
}

/** Posts a message carrying one file, uploaded as the client does (session, presigned form, send), and gives its id. */
export async function postFile(
  service: RunningService,
  credentials: Credentials,
  channelId: string,
  content: string,
  file: { name: string; type: string; bytes: Uint8Array<ArrayBuffer> },
): Promise<string> {
  const session = await callAs(service, credentials, 'POST', `/api/channels/${channelId}/messages/attachments/upload-session`, {
    fileName: file.name,
    contentType: file.type,
    size: file.bytes.length,
  });
  expect(session.status).toBe(200);
  const { uploadUrl, fields, objectKey } = (await session.json()) as { uploadUrl: string; fields: Record<string, string>; objectKey: string };
  const form = new FormData();
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  form.append('file', new Blob([file.bytes], { type: file.type }), file.name);
  const stored = await fetch(uploadUrl, { method: 'POST', body: form });
  expect(stored.ok).toBe(true);
  const sent = await callAs(service, credentials, 'POST', `/api/channels/${channelId}/messages`, { content, attachments: [{ objectKey, fileName: file.name }] });
  expect(sent.status).toBe(200);
  return ((await sent.json()) as { id: string }).id;
}

/** Until the user's hub connection is in the group (`server:…`, `channel:…`), so its events reach the page. */
export async function untilInHubGroup(service: RunningService, userId: string, group: string): Promise<void> {
  await expect.poll(() => service.hub.connectionList({ userId }).flatMap((connection) => connection.groups), { timeout: 15_000 }).toContain(group);
}

/** Until the user's hub connection has answered a call, so events reach the page. */
export async function untilHubAnswers(service: RunningService, userId: string): Promise<void> {
  await eventually(() => service.hub.invocations({ userId, method: 'Ping' }).length > 0, 'the hub connection to answer', { intervalMs: 50 });
}
