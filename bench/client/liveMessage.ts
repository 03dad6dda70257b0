// A channel message as the hub delivers it, for the benchmarks' live traffic.
import { fixtureIds } from '@quorvel/local-service';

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
