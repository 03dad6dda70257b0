import type { Permission } from './access/permissions.js';
import { defaultMemberPermissions } from './access/permissions.js';
import type { InviteFixture } from './records/inviteState.js';
import { demoSocialFixtures } from './socialFixtures.js';
import type { SocialFixtures } from './records/socialState.js';
import type { BanFixture } from './records/serverAdminState.js';
import type { LegalDocument } from './records/state.js';
import { fixtureIds } from './fixtureIds.js';

export { fixtureIds };

export interface FixtureUser {
  id: string;
  username: string;
  password: string;
  email: string;
  displayName: string;
  isPlatformAdmin?: boolean;
  isBot?: boolean;
}

interface FixtureRole {
  id: string;
  name: string;
  position: number;
  colorHex: string | null;
  isSystemDefault?: boolean;
  displaySeparately?: boolean;
  mentionable?: boolean;
  permissions: Permission[];
}

interface FixtureChannel {
  id: string;
  name: string;
  type: 'text' | 'voice';
  topic?: string | null;
  position: number;
}

interface FixtureCategory {
  id: string;
  name: string;
  position: number;
  channels: FixtureChannel[];
}

interface FixtureMember {
  userId: string;
  roleIds?: string[];
  nickname?: string | null;
}

export interface FixtureServer {
  id: string;
  name: string;
  ownerId: string;
  roles: FixtureRole[];
  members: FixtureMember[];
  /** Channels at the top level, sharing one position sequence with the categories. */
  channels: FixtureChannel[];
  categories: FixtureCategory[];
}

export interface FixtureSet {
  users: FixtureUser[];
  servers: FixtureServer[];
  legalDocuments: LegalDocument[];
  /** Friendships, conversations, histories, notifications and voice rooms; none when absent. */
  social?: SocialFixtures;
  /** Server invite codes; none when absent. */
  invites?: InviteFixture[];
  /** Server bans (each with its log entry); none when absent. */
  bans?: BanFixture[];
}

/** Demo accounts; the passwords are for the local double only. */
export const fixtureCredentials = {
  alice: { identifier: 'alice', password: 'alice-password' },
  bob: { identifier: 'bob', password: 'bob-password' },
  carol: { identifier: 'carol', password: 'carol-password' },
  dave: { identifier: 'dave', password: 'dave-password' },
} as const;

const u = fixtureIds.users;
const s = fixtureIds.servers;
const roles = fixtureIds.loungeRoles;
const categories = fixtureIds.loungeCategories;

export function demoFixtures(): FixtureSet {
  return {
    users: [
      { id: u.alice, username: 'alice', password: fixtureCredentials.alice.password, email: 'alice@quorvel.test', displayName: 'Alice', isPlatformAdmin: true },
      { id: u.bob, username: 'bob', password: fixtureCredentials.bob.password, email: 'bob@quorvel.test', displayName: 'Bob' },
      { id: u.carol, username: 'carol', password: fixtureCredentials.carol.password, email: 'carol@quorvel.test', displayName: 'Carol' },
      { id: u.dave, username: 'dave', password: fixtureCredentials.dave.password, email: 'dave@quorvel.test', displayName: 'Dave' },
    ],
    servers: [
      {
        id: s.lounge,
        name: 'Quorvel Lounge',
        ownerId: u.alice,
        roles: [
          { id: roles.everyone, name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: defaultMemberPermissions },
          {
            id: roles.moderator,
            name: 'Moderator',
            position: 1,
            colorHex: '#7bd3ff',
            displaySeparately: true,
            mentionable: true,
            permissions: [...defaultMemberPermissions, 'KickMembers', 'MuteMembers', 'MoveMembers', 'ManageMessages', 'TimeoutMembers'],
          },
        ],
        members: [
          { userId: u.alice },
          { userId: u.bob, roleIds: [roles.moderator] },
          { userId: u.carol, nickname: 'Caz' },
        ],
        channels: [{ id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01', name: 'welcome', type: 'text', topic: 'Start here: rules and news.', position: 0 }],
        categories: [
          {
            id: categories.chat,
            name: 'Chat',
            position: 1,
            channels: [
              { id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02', name: 'general', type: 'text', topic: 'Anything goes.', position: 0 },
              { id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03', name: 'random', type: 'text', position: 1 },
              { id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e05', name: 'archive', type: 'text', topic: 'Several pages of older conversation.', position: 2 },
            ],
          },
          {
            id: categories.voice,
            name: 'Voice',
            position: 2,
            channels: [{ id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e04', name: 'Lobby', type: 'voice', position: 0 }],
          },
        ],
      },
      {
        id: s.studyHall,
        name: 'Study Hall',
        ownerId: u.bob,
        roles: [{ id: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d11', name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: defaultMemberPermissions }],
        members: [{ userId: u.bob }, { userId: u.alice }],
        channels: [
          { id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e11', name: 'homework', type: 'text', topic: 'Ask and answer.', position: 0 },
          { id: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e12', name: 'Quiet room', type: 'voice', position: 1 },
        ],
        categories: [],
      },
    ],
    legalDocuments: [
      {
        slug: 'terms-of-service',
        version: '2025-01',
        requiredForRegistration: true,
        title: 'Terms of Service',
        summary: 'The rules for using Quorvel and what you can expect from us.',
        updatedAt: '2025-01-15',
        eyebrow: 'Agreement',
        sections: [
          { title: 'Using Quorvel', paragraphs: ['Be kind, keep it legal and respect the communities you join.'] },
          { title: 'Your account', bullets: ['Keep your password to yourself.', 'You are responsible for what your account does.'] },
        ],
      },
      {
        slug: 'privacy-policy',
        version: '2025-02',
        requiredForRegistration: true,
        title: 'Privacy Policy',
        summary: 'Which data we keep, why, and for how long.',
        updatedAt: '2025-02-01',
        eyebrow: 'Privacy',
        sections: [{ title: 'What we store', paragraphs: ['Your profile, your messages and the servers you join.'] }],
      },
      {
        slug: 'community-newsletter',
        version: '1',
        requiredForRegistration: false,
        title: 'Community newsletter',
        summary: 'Occasional news about Quorvel.',
        updatedAt: '2024-11-30',
        eyebrow: 'Optional',
        sections: [{ title: 'Newsletter', paragraphs: ['A short letter now and then.'] }],
      },
    ],
    social: demoSocialFixtures(),
    invites: demoInviteFixtures(),
  };
}

/** The demo's invite codes: one open to all, one used up, one expired. */
export const fixtureInviteCodes = {
  studyHall: 'study-hall',
  lounge: 'lounge-open',
  usedUp: 'lounge-full',
  expired: 'lounge-old',
} as const;

function demoInviteFixtures(): InviteFixture[] {
  return [
    { code: fixtureInviteCodes.studyHall, serverId: s.studyHall, creatorId: u.bob },
    { code: fixtureInviteCodes.lounge, serverId: s.lounge, creatorId: u.alice, expiresInMinutes: 60 * 24 * 7 },
    { code: fixtureInviteCodes.usedUp, serverId: s.lounge, creatorId: u.alice, maxUses: 1, useCount: 1 },
    { code: fixtureInviteCodes.expired, serverId: s.lounge, creatorId: u.alice, expiresInMinutes: -60 },
  ];
}
