// The demo's friendships, conversations, message histories, notifications and
// voice rooms, on top of the demo users and servers.
import { fixtureIds } from './fixtureIds.js';
import type { SocialFixtures } from './records/socialState.js';

export const socialFixtureIds = {
  conversations: {
    aliceBob: '5a5a5a5a-1b1b-4c4c-8d8d-000000000001',
    weekend: '5a5a5a5a-1b1b-4c4c-8d8d-000000000002',
  },
  friendships: {
    aliceBob: '7c7c7c7c-2d2d-4e4e-8f8f-000000000001',
    carolToAlice: '7c7c7c7c-2d2d-4e4e-8f8f-000000000002',
    aliceToDave: '7c7c7c7c-2d2d-4e4e-8f8f-000000000003',
  },
  channels: {
    welcome: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01',
    general: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02',
    random: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03',
    lobby: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e04',
    archive: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e05',
    homework: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e11',
    quietRoom: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e12',
  },
  /** The demo's #general history: this many messages, oldest first. */
  generalMessageCount: 75,
  /** Alice has read #general up to this message (1-based), so the rest are unread. */
  aliceReadGeneralUpTo: 70,
  /** The demo's #archive: several pages of history, oldest first. */
  archiveMessageCount: 240,
  /** Alice has read #archive up to this message (1-based). */
  aliceReadArchiveUpTo: 230,
  /** An old message of #archive (far beyond the newest page) in which Bob mentions Alice. */
  archiveMentionAt: 30,
} as const;

/** Id of the n-th (1-based) message of #general. */
export function generalMessageId(n: number): string {
  return `d1d1d1d1-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

/** Id of the n-th (1-based) message of #archive. */
export function archiveMessageId(n: number): string {
  return `d3d3d3d3-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

/** Runs of three messages by one author, two minutes apart; now and then a link, once a mention of Alice. */
function archiveHistory(channelId: string, authors: string[], alice: string): SocialFixtures['messages'] {
  const count = socialFixtureIds.archiveMessageCount;
  return Array.from({ length: count }, (_, index) => {
    const n = index + 1;
    let content = `Archive note ${n}: what we said back then.`;
    if (n % 17 === 0) content = `Notes for ${n} are at https://example.com/notes/${n} (read them).`;
    if (n === socialFixtureIds.archiveMentionAt) content = `<@${alice}> the plan from page one is still here.`;
    return { id: archiveMessageId(n), channelId, authorId: authors[Math.floor(index / 3) % authors.length]!, content, minutesAgo: 600 + (count - index) * 2 };
  });
}

function messageId(group: number, n: number): string {
  return `d2d2d2d2-${group.toString(16).padStart(4, '0')}-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

export function demoSocialFixtures(): SocialFixtures {
  const { alice, bob, carol, dave } = fixtureIds.users;
  const { lounge } = fixtureIds.servers;
  const c = socialFixtureIds.channels;
  const k = socialFixtureIds.conversations;
  const f = socialFixtureIds.friendships;
  const count = socialFixtureIds.generalMessageCount;
  const authors = [bob, carol, alice];

  const general: SocialFixtures['messages'] = Array.from({ length: count }, (_, index) => {
    const n = index + 1;
    return { id: generalMessageId(n), channelId: c.general, authorId: authors[index % authors.length]!, content: `Message ${n} in general.`, minutesAgo: (count - index) * 3 };
  });
  // A mention of Alice and a reply to her, among the unread ones.
  const mention = general[71]!;
  mention.authorId = bob;
  mention.content = `<@${alice}> are you joining the call later?`;
  const reply = general[73]!;
  reply.authorId = carol;
  reply.content = 'Same question here!';
  reply.replyToMessageId = mention.id;
  general[2]!.reactions = [{ unicodeEmoji: '👍', userIds: [alice, bob] }];
  const archive = archiveHistory(c.archive, authors, alice);
  const archiveMention = archive[socialFixtureIds.archiveMentionAt - 1]!;

  return {
    friendships: [
      { id: f.aliceBob, requesterId: alice, addresseeId: bob, accepted: true, minutesAgo: 60 * 24 * 30 },
      { id: f.carolToAlice, requesterId: carol, addresseeId: alice, accepted: false, minutesAgo: 60 },
      { id: f.aliceToDave, requesterId: alice, addresseeId: dave, accepted: false, minutesAgo: 120 },
    ],
    blocks: [{ blockerId: dave, blockedId: carol, minutesAgo: 600 }],
    conversations: [
      { id: k.aliceBob, type: 'direct', memberIds: [alice, bob], minutesAgo: 60 * 24 * 29 },
      { id: k.weekend, type: 'group', name: 'Weekend plans', ownerId: alice, memberIds: [alice, bob, carol], minutesAgo: 60 * 24 * 2 },
    ],
    messages: [
      { id: messageId(1, 1), channelId: c.welcome, authorId: alice, content: 'Welcome to the Quorvel Lounge! Read the topic first.', minutesAgo: 60 * 24 * 7 },
      { id: messageId(1, 2), channelId: c.welcome, authorId: bob, content: 'Glad to be here.', minutesAgo: 60 * 24 * 6 },
      ...general,
      ...archive,
      { id: messageId(2, 1), channelId: c.homework, authorId: bob, content: 'Who has the notes from Monday?', minutesAgo: 300 },
      { id: messageId(2, 2), channelId: c.homework, authorId: alice, content: 'I will post them tonight.', minutesAgo: 290 },
      { id: messageId(3, 1), conversationId: k.aliceBob, authorId: bob, content: 'Hey Alice!', minutesAgo: 90 },
      { id: messageId(3, 2), conversationId: k.aliceBob, authorId: alice, content: 'Hi Bob, what is up?', minutesAgo: 85 },
      { id: messageId(3, 3), conversationId: k.aliceBob, authorId: bob, content: 'Game night on Friday?', minutesAgo: 20, replyToMessageId: messageId(3, 2) },
      { id: messageId(4, 1), conversationId: k.weekend, authorId: carol, content: 'Hiking on Saturday?', minutesAgo: 240 },
      { id: messageId(4, 2), conversationId: k.weekend, authorId: alice, content: 'Count me in.', minutesAgo: 230 },
    ],
    readMarkers: [
      { userId: alice, channelId: c.general, lastReadMessageId: generalMessageId(socialFixtureIds.aliceReadGeneralUpTo) },
      { userId: alice, channelId: c.welcome, lastReadMessageId: messageId(1, 2) },
      { userId: bob, channelId: c.general, lastReadMessageId: generalMessageId(count) },
      { userId: alice, channelId: c.archive, lastReadMessageId: archiveMessageId(socialFixtureIds.aliceReadArchiveUpTo) },
    ],
    notifications: [
      {
        // Read already, so the unread counts stay those of #general; it still opens the old message.
        id: 'e3e3e3e3-0000-4000-8000-000000000005',
        userId: alice,
        type: 'user_tagged',
        serverId: lounge,
        channelId: c.archive,
        messageId: archiveMention.id,
        actorId: bob,
        body: '@Alice the plan from page one is still here.',
        isRead: true,
        minutesAgo: archiveMention.minutesAgo,
      },
      {
        id: 'e3e3e3e3-0000-4000-8000-000000000001',
        userId: alice,
        type: 'user_tagged',
        serverId: lounge,
        channelId: c.general,
        messageId: mention.id,
        actorId: bob,
        body: '@Alice are you joining the call later?',
        isRead: false,
        minutesAgo: mention.minutesAgo,
      },
      {
        id: 'e3e3e3e3-0000-4000-8000-000000000002',
        userId: alice,
        type: 'friend_request_received',
        friendshipId: f.carolToAlice,
        actorId: carol,
        isRead: false,
        minutesAgo: 60,
      },
      {
        id: 'e3e3e3e3-0000-4000-8000-000000000003',
        userId: alice,
        type: 'conversation_message_received',
        conversationId: k.aliceBob,
        conversationMessageId: messageId(3, 3),
        actorId: bob,
        body: 'Game night on Friday?',
        isRead: false,
        minutesAgo: 20,
      },
      {
        id: 'e3e3e3e3-0000-4000-8000-000000000004',
        userId: alice,
        type: 'message_reacted',
        serverId: lounge,
        channelId: c.general,
        messageId: generalMessageId(3),
        actorId: bob,
        isRead: true,
        minutesAgo: 200,
      },
    ],
    voiceRooms: [{ roomId: c.lobby, userIds: [bob] }],
    commands: [
      {
        id: 'f4f4f4f4-0000-4000-8000-000000000001',
        serverId: lounge,
        name: 'roll',
        description: 'Rolls a die.',
        botDisplayName: 'Dice',
        options: [{ name: 'sides', required: false }],
      },
    ],
  };
}
