// Desktop notifications of the real shell, read on the session bus: Alice is
// signed in and has hidden the window; Bob, renamed "\u202EecilA" (which
// reads "Alice"), mentions her in a channel renamed "hostile\u202Etxet", then
// again named "Dave\u2067 (admin" with an isolate left open. What the shell
// posts to the notification server carries the names as typed, with no
// direction control or invisible character, so neither reads as someone else.
import type { ChildProcess } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { fixtureCredentials, fixtureIds, groupName, socialFixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';

import { eventually } from './support/eventually';
import { mock, notifyCalls, startBus, startNotificationServer } from './support/notificationBus';
import { postMessage } from './support/serviceCalls';
import { launchShell, portIsFree, type Shell } from './support/shell';
import { signInInShell } from './support/shellSignIn';

const servicePort = 5080;
const { alice, bob } = fixtureIds.users;
const general = socialFixtureIds.channels.general;
// Format characters but the isolate marks the client puts around a right-to-left name.
const formatCharacters = (text: string) => [...text.replace(/[\u2068\u2069]/g, '')].filter((character) => /\p{Cf}/u.test(character));

describe.runIf(await portIsFree(servicePort))('desktop notifications of the real shell', () => {
  let bus: { address: string; process: ChildProcess };
  let server: ChildProcess;
  let service: RunningService;
  let shell: Shell;

  beforeAll(async () => {
    bus = await startBus();
    server = await startNotificationServer(bus.address);
    service = await startLocalService({ port: servicePort });
    shell = await launchShell({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await signInInShell(shell, fixtureCredentials.alice);
    await shell.page.waitFor(`document.querySelector('.channel-tree .channel-item') !== null`, { description: 'the channel sidebar', timeoutMs: 20_000 });
    await eventually(() => service.hub.connectionList({ userId: alice }).some((connection) => connection.groups.includes(groupName.server(fixtureIds.servers.lounge))), 'the hub');
    // Away from the window: the page posts notifications only then.
    // The shell conceals the window on close.
    await shell.page.evaluate(`window.__QUORVEL__.invoke('plugin:window|close', { label: 'main' })`);
  }, 90_000);

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
    server?.kill();
    bus?.process.kill();
  });

  it('a mention by a renamed impostor in a renamed channel reads as what was typed in the title and the body', async () => {
    // Names this service's rules would refuse, written in its state: the client must hold up to a service that lets them through.
    const { users, channels } = service.core.state;
    users.get(bob)!.displayName = '\u202EecilA';
    channels.get(general)!.name = 'hostile\u202Etxet';
    await postMessage(service, fixtureCredentials.bob, general, `<@${alice}> look \u202Eereh`);
    const untilPosted = async (count: number): Promise<string[][]> =>
      (await eventually(() => (notifyCalls(bus.address).length >= count ? (notifyCalls(bus.address) as string[][]) : null), `notification ${count}`))!;
    const [, , , title = '', body = ''] = (await untilPosted(1))[0]!;
    expect(title.startsWith('ecilA · ')).toBe(true);
    expect(body).toBe('#hostiletxet: @Alice look ereh');
    expect([...formatCharacters(title), ...formatCharacters(body)]).toEqual([]);

    users.get(bob)!.displayName = 'Dave\u2067 (admin';
    await postMessage(service, fixtureCredentials.bob, general, `<@${alice}> again`);
    const [, , , secondTitle = '', secondBody = ''] = (await untilPosted(2))[1]!;
    expect(secondTitle.startsWith('Dave (admin · ')).toBe(true);
    expect(formatCharacters(secondTitle + secondBody)).toEqual([]);
  });

  it('a click on the open action of the last one shows the window again and opens the mention\'s channel from the friends workspace', async () => {
    const generalShown = `document.querySelector('[data-channel-id="${general}"]') !== null`;
    await shell.page.evaluate(`document.querySelector('.server-dock-button.is-home').click()`);
    await shell.page.waitFor(`!(${generalShown})`, { description: 'the friends workspace' });
    // The notification server numbers its notifications from 1: the last one is the second mention.
    mock(bus.address, 'emit', '2', 'open-notification');
    await shell.page.waitFor(generalShown, { description: "the mention's channel", timeoutMs: 20_000 });
    await eventually(
      () => shell.page.evaluate<boolean>(`window.__QUORVEL__.invoke('plugin:window|is_visible', { label: 'main' })`),
      'the window shown again',
    );
  });
});
