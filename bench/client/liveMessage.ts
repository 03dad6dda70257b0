// Live traffic for the benchmarks: a channel message as the hub delivers it
// (for bursts faster than a client posts), and Bob posting through the service.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';

export function liveMessage(channelId: string, text: string, authorId: string = fixtureIds.users.bob) {
  return {
    id: crypto.randomUUID(),
    channelId,
    authorId,
    authorUsername: 'bob',
    authorDisplayName: 'Bob',
    authorAvatarUrl: null,
    content: text,
    createdAt: new Date().toISOString(),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyTo: null,
    linkPreview: null,
    attachments: [],
    reactions: [],
  };
}

// Posted as Bob's client would: the service keeps each message and announces
// it on the hub, so the reader's page can mark it read as it does any other.
let bobToken = '';
export async function postAsBob(origin: string, channelId: string, text: string): Promise<void> {
  const post = async () => {
    if (!bobToken) {
      const login = await fetch(`${origin}/api/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fixtureCredentials.bob) });
      bobToken = ((await login.json()) as { accessToken: string }).accessToken;
    }
    return fetch(`${origin}/api/channels/${channelId}/messages`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${bobToken}` },
      body: JSON.stringify({ content: text }),
    });
  };
  let sent = await post();
  // A run longer than the token's life signs Bob in again.
  if (sent.status === 401) {
    bobToken = '';
    sent = await post();
  }
  if (!sent.ok) throw new Error(`Bob's message was refused: ${sent.status}`);
}
