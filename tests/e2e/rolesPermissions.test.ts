// The roles and permissions tabs in Debian's Chromium against the local
// service, on a server with a deep role ladder. Bob manages roles from
// position 5: he drags the lowest role he may edit above another (one order
// request, the list changes once the reload answers), drops a role next to
// itself (nothing sent), and is refused by the service when he goes beyond his
// rank or hands out a permission he lacks. Alice denies everyone the view of a
// channel, and it leaves Bob's sidebar while he watches. A channel rule Bob
// writes for his own role, or with a permission he lacks, is refused with the
// service's text, and nothing of it is kept; a permission Bob lacks is not
// offered to grant or take away, on a role or in a rule. On the demo server,
// with Read History denied on a category, a member's live messages offer
// nothing the service would refuse, with reacting denied their own reaction
// can still be taken back, and a category hidden from a role is not in its
// members' sidebar. A channel Dave may see inside a category hidden from him
// stands at his top level, where he reads, writes and arranges the channels,
// and goes under the category once he may see it. Screenshots of both tabs,
// of Carol's live messages and of Bob's and Dave's sidebars in English and
// Turkish, at 1280 x 800 and 900 x 600.
import { fixtureCredentials, fixtureIds, hierarchyIds, hierarchyServerSeed, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow, expectTree, openChannel, treeOrder } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { dragOnto } from './support/pointer';
import { expectInsideWindow, screenshotBothSizes } from './support/screenshots';
import { callAs, postMessage } from './support/serviceCalls';

const { roles: r } = hierarchyIds;
const orderRoute = '/api/servers/{serverId}/roles/order';

const suite = browserSuite({ seed: (service) => service.control.seed({ servers: [hierarchyServerSeed()] }) });

type Who = keyof typeof fixtureCredentials;

/** Signed in, with the role ladder server open. */
async function signedIn(who: Who, locale = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.channel-tree .channel-item').first().waitFor();
  await page.locator('nav.server-dock .server-dock-button[aria-label="Role Ladder"]').click();
  await page.locator('.channel-tree .channel-item', { hasText: 'ladder' }).waitFor();
  return page;
}

async function api(who: Who, method: string, path: string, body?: unknown): Promise<void> {
  const answer = await callAs(suite.service, fixtureCredentials[who], method, path, body);
  expect(answer.status, `${method} ${path}`).toBeLessThan(300);
}

/** Creates a record as the user and gives its id. */
async function created(who: Who, path: string, body: unknown): Promise<string> {
  const answer = await callAs(suite.service, fixtureCredentials[who], 'POST', path, body);
  expect(answer.status, `POST ${path}`).toBe(200);
  return ((await answer.json()) as { id: string }).id;
}

const dialog = (page: Page) => page.getByRole('dialog');
const toast = (page: Page, text: string) => page.locator('.toast-card', { hasText: text }).first().waitFor();

async function openTab(page: Page, menuItem: string, tab: string) {
  if (!(await dialog(page).isVisible())) {
    await page.locator('aside.channel-panel .channel-server-trigger').click();
    await page.getByRole('menuitem', { name: menuItem }).click();
    await dialog(page).waitFor();
  }
  await dialog(page).locator('.settings-nav-button', { hasText: tab }).first().click();
  await dialog(page).locator('.settings-nav-button.is-active', { hasText: tab }).waitFor();
}

const listedRoles = (page: Page) => dialog(page).locator('.role-list-item .role-list-name').allTextContents();
const roleItem = (page: Page, name: string) => dialog(page).locator('.role-list-item', { hasText: name });

/** Presses on a role, moves past the drag threshold, then releases over drop slot `slot`. */
async function dragRoleToSlot(page: Page, name: string, slot: number) {
  const box = (await roleItem(page, name).boundingBox())!;
  await page.mouse.move(box.x + 30, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 30, box.y + box.height / 2 - 12, { steps: 3 });
  const target = dialog(page).locator(`.role-drop-slot.is-visible[data-slot="${slot}"]`);
  const slotBox = (await target.boundingBox())!;
  await page.mouse.move(slotBox.x + slotBox.width / 2, slotBox.y + slotBox.height / 2, { steps: 6 });
  await dialog(page).locator(`.role-drop-slot.is-active[data-slot="${slot}"]`).waitFor();
  await page.mouse.up();
}

async function shoot(page: Page, name: string) {
  await page.locator('.server-settings-shell .modal-content').evaluate((content) => content.scrollTo(0, 0));
  await screenshotBothSizes(page, `roles-permissions/${name}`, { settle: 200, after: (size) => expectInsideWindow(page, '.server-settings-shell', name, size) });
}

/**
 * The editor scrolled to its Save, at both sizes: Save lies inside the dialog
 * with the role list still in view, because the list and the editor scroll on
 * their own and the dialog's content does not scroll with them.
 */
async function shootSave(page: Page, name: string, saveLabel: string) {
  const editor = dialog(page).locator('.roles-editor-scroll');
  await screenshotBothSizes(page, `roles-permissions/${name}`, {
    settle: 200,
    open: () => editor.evaluate((element) => element.scrollTo(0, element.scrollHeight)),
    after: async (size) => {
      const label = `${name} at ${size.width}x${size.height}`;
      await expectOverlayOnTop(dialog(page), label);
      const content = await page.locator('.server-settings-shell .modal-content').evaluate((element) => {
        const box = element.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, overflow: element.scrollHeight - element.clientHeight };
      });
      expect(content.overflow, `${label}: the dialog's content scrolls as one page`).toBeLessThanOrEqual(1);
      const save = (await dialog(page).getByRole('button', { name: saveLabel }).boundingBox())!;
      expect(save.y + save.height, `${label}: Save lies below the dialog`).toBeLessThanOrEqual(content.bottom + 0.5);
      const firstRole = (await dialog(page).locator('.role-list-item').first().boundingBox())!;
      expect(firstRole.y, `${label}: the role list scrolled away`).toBeGreaterThanOrEqual(content.top);
    },
  });
}

describe('roles and permissions in a real browser', () => {
  it('reorders within the rank, sends nothing for a drop beside the role, and shows the refusals of the service', async () => {
    const bob = await signedIn('bob');
    await openTab(bob, 'Server settings', 'Roles');
    await expect.poll(() => listedRoles(bob)).toEqual(['Top', 'Manager', 'Helper', 'Admins', 'Greeter', 'Newcomer', '@everyone']);
    await expect(dialog(bob).locator('.role-list-item.is-reorderable .role-list-name').allTextContents()).resolves.toEqual([
      'Helper',
      'Admins',
      'Greeter',
      'Newcomer',
    ]);
    await shoot(bob, 'roles-en');
    await roleItem(bob, 'Greeter').click();
    await shootSave(bob, 'roles-save-en', 'Save changes');

    // The lowest role goes above Helper: one order request, then the reload shows it.
    suite.service.control.clearRequests();
    await dragRoleToSlot(bob, 'Newcomer', 2);
    await toast(bob, 'Role order updated');
    const sent = suite.service.control.requests({ method: 'PUT', route: orderRoute });
    expect(sent).toHaveLength(1);
    expect(sent[0]!.body).toEqual({ roleIds: [r.top, r.manager, r.newcomer, r.helper, r.admin, r.greeter] });
    await expect.poll(() => listedRoles(bob)).toEqual(['Top', 'Manager', 'Newcomer', 'Helper', 'Admins', 'Greeter', '@everyone']);

    // Dropped on the slot just below itself: nothing goes out.
    suite.service.control.clearRequests();
    await dragRoleToSlot(bob, 'Admins', 5);
    await bob.waitForTimeout(300);
    expect(suite.service.control.requests({ method: 'PUT', route: orderRoute })).toHaveLength(0);
    expect(await dialog(bob).locator('.role-drop-slot.is-visible').count()).toBe(0);

    // An order forced past Bob's rank on its way out: the service refuses it and the tab says why.
    await bob.route('**/roles/order', (route) =>
      route.continue({ postData: JSON.stringify({ roleIds: [r.helper, r.top, r.manager, r.newcomer, r.admin, r.greeter] }) }),
    );
    await dragRoleToSlot(bob, 'Greeter', 2);
    await toast(bob, 'This role ranks at or above your highest role.');
    expect(suite.service.control.requests({ method: 'PUT', route: orderRoute }).at(-1)!.status).toBe(403);
    await bob.unroute('**/roles/order');
    expect(await listedRoles(bob)).toEqual(['Top', 'Manager', 'Newcomer', 'Helper', 'Admins', 'Greeter', '@everyone']);

    // A permission Bob lacks is neither offered to grant nor, where the role holds it, to take away.
    await roleItem(bob, 'Greeter').click();
    await expect(dialog(bob).locator('.role-toggle-row', { hasText: 'Administrator' }).locator('input').isDisabled()).resolves.toBe(true);
    await expect(dialog(bob).locator('.role-toggle-row', { hasText: 'Kick members' }).locator('input').isDisabled()).resolves.toBe(false);

    // A colour picked as lower case is stored upper-cased.
    await dialog(bob).locator('.role-color-input').fill('#aabbcc');
    await dialog(bob).getByRole('button', { name: 'Save changes' }).click();
    await toast(bob, 'Role updated');
    expect(suite.service.core.state.roles.get(r.greeter)!.colorHex).toBe('#AABBCC');
  });

  it('hides a channel from Bob as soon as Alice denies everyone its view', async () => {
    const [alice, bob] = await Promise.all([signedIn('alice'), signedIn('bob')]);
    await bob.locator('.channel-tree .channel-item', { hasText: 'backstage' }).waitFor();

    await openTab(alice, 'Server settings', 'Permissions');
    await dialog(alice).getByRole('button', { name: 'Channels' }).click();
    const resource = dialog(alice).locator('.server-permissions-tab select').first();
    await resource.selectOption({ label: '# backstage' });
    await dialog(alice).locator('.permission-empty-state').waitFor();
    await dialog(alice).getByRole('button', { name: 'New rule' }).click();
    const card = dialog(alice).locator('.permission-override-card').first();
    await card.locator('select').first().selectOption('Everyone');
    const view = card.locator('.permission-pill', { hasText: 'View channel' });
    await view.click();
    await view.click();
    await expect(view.getAttribute('class')).resolves.toBe('permission-pill is-deny');
    await shoot(alice, 'permissions-en');
    await dialog(alice).getByRole('button', { name: 'Save permissions' }).click();
    await toast(alice, 'Permissions updated');

    await bob.locator('.channel-tree .channel-item', { hasText: 'backstage' }).waitFor({ state: 'detached' });
    // The owner is above every rule and still sees it.
    await alice.locator('.channel-tree .channel-item', { hasText: 'backstage' }).waitFor();
  });

  it('refuses a channel rule that reaches Bob\'s own rank or hands out what he lacks, and says why', async () => {
    const bob = await signedIn('bob');
    await openTab(bob, 'Server settings', 'Permissions');
    await dialog(bob).getByRole('button', { name: 'Channels' }).click();
    await dialog(bob).locator('.server-permissions-tab select').first().selectOption({ label: '# ladder' });
    await dialog(bob).locator('.permission-empty-state').waitFor();

    // His own role, with Send messages allowed.
    await dialog(bob).getByRole('button', { name: 'New rule' }).click();
    const card = dialog(bob).locator('.permission-override-card').first();
    await card.locator('select').nth(1).selectOption({ label: 'Manager' });
    await card.locator('.permission-pill', { hasText: 'Send messages' }).click();
    await expect(card.locator('.permission-pill.is-allow').count()).resolves.toBe(1);
    await dialog(bob).getByRole('button', { name: 'Save permissions' }).click();
    await toast(bob, 'This role ranks at or above your highest role.');
    expect(suite.service.core.state.overrides?.get(hierarchyIds.channel)).toBeUndefined();
    await expect(bob.locator('.toast-card', { hasText: 'Permissions updated' }).count()).resolves.toBe(0);

    // What he does not hold there is not offered: Administrator and Manage messages stay as they are.
    for (const name of ['Administrator', 'Manage messages']) await expect(card.locator('.permission-pill', { hasText: name }).isDisabled()).resolves.toBe(true);
  });

  it('offers Bob neither to grant nor to take away Manage messages, which he lacks, on a role or in a rule', async () => {
    const helperMayManage = { targetType: 'Role', targetRoleId: r.helper, targetUserId: null, allowPermissions: ['ManageMessages'], denyPermissions: [] };
    await api('alice', 'PATCH', `/api/servers/${hierarchyIds.server}/roles/${r.helper}`, { permissions: ['ManageMessages'] });
    await api('alice', 'PUT', `/api/servers/${hierarchyIds.server}/channels/${hierarchyIds.channel}/permissions`, { overrides: [helperMayManage] });
    const bob = await signedIn('bob');
    await openTab(bob, 'Server settings', 'Roles');
    await roleItem(bob, 'Helper').click();
    const box = dialog(bob).locator('.role-toggle-row', { hasText: 'Manage messages' }).locator('input');
    await expect(box.isChecked()).resolves.toBe(true);
    await expect(box.isDisabled()).resolves.toBe(true);

    await openTab(bob, 'Server settings', 'Permissions');
    await dialog(bob).getByRole('button', { name: 'Channels' }).click();
    await dialog(bob).locator('.server-permissions-tab select').first().selectOption({ label: '# ladder' });
    const card = dialog(bob).locator('.permission-override-card').first();
    await expect(card.locator('.permission-pill', { hasText: 'Manage messages' }).getAttribute('class')).resolves.toBe('permission-pill is-allow');
    await expect(card.locator('.permission-pill', { hasText: 'Manage messages' }).isDisabled()).resolves.toBe(true);
    await expect(card.getByRole('button', { name: 'Remove' }).isDisabled()).resolves.toBe(true);
  });

  it('offers in #random what its answer allows with Read History denied on Chat, and leaves Chat out of the sidebar of a role denied its view', async () => {
    const { lounge } = fixtureIds.servers;
    const { random } = socialFixtureIds.channels;
    const everyoneWithoutHistory = { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ReadMessageHistory'] };
    const moderatorsWithoutView = { targetType: 'Role', targetRoleId: fixtureIds.loungeRoles.moderator, targetUserId: null, allowPermissions: [], denyPermissions: ['ViewChannel'] };
    await api('alice', 'PUT', `/api/servers/${lounge}/categories/${fixtureIds.loungeCategories.chat}/permissions`, { overrides: [everyoneWithoutHistory, moderatorsWithoutView] });
    const [carol, bob] = await Promise.all([suite.signedInPage(fixtureCredentials.carol), suite.signedInPage(fixtureCredentials.bob)]);

    await carol.locator('.channel-tree .channel-item', { hasText: 'random' }).click();
    await carol.locator('textarea.composer-input').fill('from carol, live');
    await carol.locator('textarea.composer-input').press('Enter');
    await api('alice', 'POST', `/api/channels/${random}/messages`, { content: 'from alice, live' });
    const actionsOf = async (text: string) => {
      const row = carol.locator('.message-row', { hasText: text });
      await row.hover();
      await row.locator('.message-actions').waitFor();
      return row.locator('.message-action-button').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label')));
    };
    await expect.poll(() => actionsOf('from carol, live')).toEqual(['Reply to message']);
    await expect.poll(() => actionsOf('from alice, live')).toEqual(['Reply to message']);
    await screenshotBothSizes(carol, 'roles-permissions/history-denied-en', { settle: 200, open: () => carol.locator('.message-row', { hasText: 'from alice, live' }).hover() });

    await bob.locator('.channel-tree .channel-item').first().waitFor();
    await expect.poll(() => bob.locator('.channel-category-name').allTextContents()).toEqual(['Voice']);
    await expect(bob.locator('.channel-tree .channel-item', { hasText: 'random' }).count()).resolves.toBe(0);
    await screenshotBothSizes(bob, 'roles-permissions/category-hidden-en', { settle: 200 });

    // The same two screens in Turkish.
    const [carolTurkish, bobTurkish] = await Promise.all([
      suite.signedInPage(fixtureCredentials.carol, { locale: 'tr-TR' }),
      suite.signedInPage(fixtureCredentials.bob, { locale: 'tr-TR' }),
    ]);
    await carolTurkish.locator('.channel-tree .channel-item', { hasText: 'random' }).click();
    await carolTurkish.locator('textarea.composer-input').fill('carol, in Turkish');
    await carolTurkish.locator('textarea.composer-input').press('Enter');
    await carolTurkish.locator('.message-row', { hasText: 'carol, in Turkish' }).waitFor();
    await api('alice', 'POST', `/api/channels/${random}/messages`, { content: 'alice, in Turkish' });
    const aliceInTurkish = carolTurkish.locator('.message-row', { hasText: 'alice, in Turkish' });
    await aliceInTurkish.hover();
    await expect.poll(() => aliceInTurkish.locator('.message-action-button').count()).toBe(1);
    await screenshotBothSizes(carolTurkish, 'roles-permissions/history-denied-tr', { settle: 200, open: () => aliceInTurkish.hover() });
    await bobTurkish.locator('.channel-tree .channel-item').first().waitFor();
    await expect.poll(() => bobTurkish.locator('.channel-category-name').count()).toBe(1);
    await screenshotBothSizes(bobTurkish, 'roles-permissions/category-hidden-tr', { settle: 200 });

    // Reacting denied on Chat with the history allowed again: Carol takes back
    // her own reaction, which the service allows, and cannot join another's.
    const chatRules = `/api/servers/${lounge}/categories/${fixtureIds.loungeCategories.chat}/permissions`;
    const reacted = await postMessage(suite.service, fixtureCredentials.alice, random, 'from alice, reacted');
    await api('alice', 'PUT', chatRules, { overrides: [moderatorsWithoutView] });
    await api('carol', 'PUT', `/api/channels/${random}/messages/${reacted}/reactions/me`, { unicodeEmoji: '🔥' });
    await api('alice', 'PUT', `/api/channels/${random}/messages/${reacted}/reactions/me`, { unicodeEmoji: '👍' });
    const reactedRow = carol.locator('.message-row', { hasText: 'from alice, reacted' });
    const own = reactedRow.getByRole('button', { name: /^Reacted with 🔥, 1 person/ });
    const others = reactedRow.getByRole('button', { name: /^Reacted with 👍, 1 person/ });
    await expect.poll(() => others.isEnabled()).toBe(true);
    await api('alice', 'PUT', chatRules, { overrides: [{ ...everyoneWithoutHistory, denyPermissions: ['AddReactions'] }, moderatorsWithoutView] });
    await expect.poll(() => others.isDisabled()).toBe(true);
    expect(await own.isEnabled()).toBe(true);
    await own.click();
    await expect.poll(() => own.count()).toBe(0);
    expect(suite.service.control.requests({ method: 'DELETE', route: '/api/channels/{channelId}/messages/{messageId}/reactions/me' }).map((request) => request.status)).toEqual([200]);
  });

  it('lists a channel Dave may see inside a category hidden from him at his top level, where he reads, writes and arranges, and under the category once he may see it', async () => {
    const server = hierarchyIds.server;
    const staff = await created('alice', `/api/servers/${server}/channels/categories`, { name: 'Staff' });
    const inStaff = (name: string) => created('alice', `/api/servers/${server}/channels`, { name, topic: null, type: 'text', categoryId: staff });
    const plans = await inStaff('plans');
    await inStaff('notes');
    await postMessage(suite.service, fixtureCredentials.alice, plans, 'plans for the week');
    // Dave may arrange the channels he sees.
    await api('alice', 'PATCH', `/api/servers/${server}/roles/${r.greeter}`, { permissions: ['ManageChannelOrder'] });
    await api('alice', 'PUT', `/api/servers/${server}/members/${fixtureIds.users.dave}/roles`, { roleIds: [r.everyone, r.greeter] });
    const [alice, dave, bob] = await Promise.all([signedIn('alice'), signedIn('dave'), signedIn('bob')]);
    const everything = ['ladder', 'backstage', '[Staff]', 'plans', 'notes'];
    await expectTree(dave, everything);

    // Alice hides Staff from everyone, then lets Dave see #plans.
    await openTab(alice, 'Server settings', 'Permissions');
    await dialog(alice).locator('.server-permissions-tab select').first().selectOption({ label: 'Staff' });
    await dialog(alice).locator('.permission-empty-state').waitFor();
    await dialog(alice).getByRole('button', { name: 'New rule' }).click();
    const categoryRule = dialog(alice).locator('.permission-override-card').first();
    await categoryRule.locator('select').first().selectOption('Everyone');
    const deny = categoryRule.locator('.permission-pill', { hasText: 'View channel' });
    await deny.click();
    await deny.click();
    await dialog(alice).getByRole('button', { name: 'Save permissions' }).click();
    await toast(alice, 'Permissions updated');
    await expectTree(dave, ['ladder', 'backstage']);

    await dialog(alice).getByRole('button', { name: 'Channels', exact: true }).click();
    await dialog(alice).locator('.server-permissions-tab select').first().selectOption({ label: '# plans' });
    await dialog(alice).locator('.permission-empty-state').waitFor();
    await dialog(alice).getByRole('button', { name: 'New rule' }).click();
    const channelRule = dialog(alice).locator('.permission-override-card').first();
    await channelRule.locator('select').first().selectOption('Member');
    await channelRule.locator('select').nth(1).selectOption({ label: 'Dave' });
    await channelRule.locator('.permission-pill', { hasText: 'View channel' }).click();
    await dialog(alice).getByRole('button', { name: 'Save permissions' }).click();
    await toast(alice, 'Permissions updated');
    await dialog(alice).press('Escape');

    // Dave is not told of Staff: #plans stands at his top level (in the order of its position,
    // which ties with one of the others), and he reads and writes there.
    const topLevelOf = async (page: Page) => (await treeOrder(page)).filter((name) => name !== 'plans');
    await expect.poll(() => treeOrder(dave).then((names) => [...names].sort())).toEqual(['backstage', 'ladder', 'plans']);
    await openChannel(dave, 'plans', plans);
    await dave.locator(`[data-channel-id="${plans}"] .message-row`, { hasText: 'plans for the week' }).waitFor();
    await dave.locator('textarea.composer-input').fill('dave was here');
    await dave.locator('textarea.composer-input').press('Enter');
    await dave.locator(`[data-channel-id="${plans}"] .message-row`, { hasText: 'dave was here' }).waitFor();
    await alice.locator('.channel-tree .channel-item', { hasText: 'plans' }).click();
    await alice.locator(`[data-channel-id="${plans}"] .message-row`, { hasText: 'dave was here' }).waitFor();
    await postMessage(suite.service, fixtureCredentials.alice, plans, 'and a live one');
    await dave.locator(`[data-channel-id="${plans}"] .message-row`, { hasText: 'and a live one' }).waitFor();
    await screenshotBothSizes(dave, 'roles-permissions/channel-in-hidden-category-en', { settle: 200 });
    const daveTurkish = await signedIn('dave', 'tr-TR');
    await expect.poll(() => treeOrder(daveTurkish).then((names) => [...names].sort())).toEqual(['backstage', 'ladder', 'plans']);
    await screenshotBothSizes(daveTurkish, 'roles-permissions/channel-in-hidden-category-tr', { settle: 200 });

    // Nobody else's view changed: the owner sees it all, Bob what everyone may.
    await expectTree(alice, everything);
    await expectTree(bob, ['ladder', 'backstage']);

    // Dave arranges what he sees: #plans stays in Staff, so the service takes the layout.
    suite.service.control.clearRequests();
    await dragOnto(dave, channelRow(dave, 'backstage').locator('.channel-item'), dave.locator('.channel-tree > .channel-drop-slot').first());
    await dave.mouse.up();
    await expect.poll(() => suite.service.control.requests({ method: 'PUT', route: '/api/servers/{serverId}/channels/layout' }).map((sent) => sent.status)).toEqual([204]);
    await expect.poll(() => topLevelOf(dave)).toEqual(['backstage', 'ladder']);
    expect(suite.service.core.state.channels.get(plans)!.categoryId).toBe(staff);
    await expectTree(alice, ['backstage', 'ladder', '[Staff]', 'plans', 'notes']);

    // Once Dave may see Staff, #plans goes back under it while he watches.
    const everyoneWithoutView = { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ViewChannel'] };
    const daveMaySee = { targetType: 'Member', targetRoleId: null, targetUserId: fixtureIds.users.dave, allowPermissions: ['ViewChannel'], denyPermissions: [] };
    await api('alice', 'PUT', `/api/servers/${server}/categories/${staff}/permissions`, { overrides: [everyoneWithoutView, daveMaySee] });
    await expectTree(dave, ['backstage', 'ladder', '[Staff]', 'plans', 'notes']);
    await expectTree(bob, ['backstage', 'ladder']);
  });

  it('reads in Turkish', async () => {
    const bob = await signedIn('bob', 'tr-TR');
    await openTab(bob, 'Sunucu ayarları', 'Roller');
    await roleItem(bob, 'Greeter').click();
    await shoot(bob, 'roles-tr');
    await shootSave(bob, 'roles-save-tr', 'Değişiklikleri kaydet');
    await openTab(bob, 'Sunucu ayarları', 'İzinler');
    await dialog(bob).getByRole('button', { name: 'Yeni kural' }).click();
    await dialog(bob).locator('.permission-override-card').first().waitFor();
    await shoot(bob, 'permissions-tr');
  });
});
