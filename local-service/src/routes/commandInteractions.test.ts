import { describe, expect, it } from 'vitest';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

// A bot's slash command run in a channel against the local service.

const { call, as } = useLocalService();
const { general, homework } = socialFixtureIds.channels;
const roll = 'f4f4f4f4-0000-4000-8000-000000000001';
const run = (channelId: string, body: unknown, who: 'alice' | 'bob' | 'dave' = 'bob') =>
  call('POST', `/api/channels/${channelId}/interactions/commands`, as(who, body));

describe('slash command interactions', () => {
  it('runs a command of the channel’s server on a line that starts with its name', async () => {
    const answer = await run(general, { commandId: roll, rawInput: '/roll 20' });
    expect(answer.status).toBe(204);
    expect((await run(general, { commandId: roll, rawInput: '  /ROLL  ' })).status).toBe(204);
  });

  it.each([
    ['an unknown command', { commandId: 'nope', rawInput: '/roll' }, general, 404, 'commands.not_found'],
    ['a command of another server', { commandId: roll, rawInput: '/roll' }, homework, 404, 'commands.not_found'],
    ['a line naming another command', { commandId: roll, rawInput: '/rolled 2' }, general, 400, 'commands.input_invalid'],
    ['a line without the slash', { commandId: roll, rawInput: 'roll' }, general, 400, 'commands.input_invalid'],
    ['no line at all', { commandId: roll }, general, 400, 'commands.input_invalid'],
    ['a body that is no object', 'roll', general, 400, undefined],
  ])('refuses %s', async (_label, body, channelId, status, code) => {
    const answer = await run(channelId, body);
    expect(answer.status).toBe(status);
    if (code) expect(answer.body.code).toBe(code);
  });

  it('tells an outsider nothing of the channel, as a send would', async () => {
    expect((await run(general, { commandId: roll, rawInput: '/roll' }, 'dave')).status).toBe(404);
  });
});
