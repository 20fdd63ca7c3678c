// The page's main flows in Chromium against the real back end, each test with
// a fresh data folder: creating a host in the editor, switching the language,
// split view with a tab moved between panels, reopening a closed tab, and
// typing in a terminal on the built-in local host.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { appPerTest, hostRows, waitReady } from './lib.mjs';

describe('KelvorSSH user interface', { timeout: 180_000 }, () => {
  let app;
  let page;

  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  const tabTitles = (panel) =>
    page.$$eval(`[data-testid="tab-bar-${panel}"] [data-testid="tab-title"]`, (els) => els.map((e) => e.textContent));

  it('creates a host in the editor and lists it in its group', async () => {
    await page.getByTestId('new-host').click();
    const form = page.getByTestId('host-form');
    await form.waitFor();
    assert.equal(await form.getByRole('heading').textContent(), 'New Host');
    await page.getByTestId('hf-name').fill('web-01');
    await page.getByTestId('hf-host').fill('203.0.113.7');
    await page.getByTestId('hf-port').fill('2222');
    await page.getByTestId('hf-username').fill('admin');
    await page.getByTestId('hf-auth').selectOption('agent');
    await page.getByTestId('hf-group').fill('Production');
    await page.getByTestId('hf-color-blue').click();
    await page.getByTestId('hf-save').click();
    await form.waitFor({ state: 'detached' });

    // New groups start collapsed.
    const group = page.locator('[data-testid="host-group"][data-group="Production"]');
    await group.waitFor();
    assert.equal(await group.getAttribute('aria-expanded'), 'false');
    await group.click();
    await page.locator('[data-testid="host-row"]', { hasText: 'web-01' }).waitFor();
    const row = (await hostRows(page)).find((r) => r.name === 'web-01');
    assert.deepEqual({ address: row.address, authType: row.authType }, { address: 'admin@203.0.113.7', authType: 'agent' });

    const stored = await page.evaluate((id) => window.__kelvor.GetHost(id), row.id);
    assert.deepEqual(
      { port: stored.port, group: stored.group, color: stored.color, username: stored.username },
      { port: 2222, group: 'Production', color: 'blue', username: 'admin' },
    );

    // Editing keeps the id; a cleared port is stored as 22.
    await page.locator('[data-testid="host-row"]', { hasText: 'web-01' }).click({ button: 'right' });
    await page.getByTestId('hm-edit').click();
    assert.equal(await form.getByRole('heading').textContent(), 'Edit Host');
    await page.getByTestId('hf-port').fill('');
    await page.getByTestId('hf-save').click();
    await form.waitFor({ state: 'detached' });
    const edited = await page.evaluate((id) => window.__kelvor.GetHost(id), row.id);
    assert.equal(edited.port, 22);
  });

  it('switches the language at once and keeps it after a reload', async () => {
    const search = page.getByTestId('host-search');
    assert.equal(await search.getAttribute('placeholder'), 'Search hosts…');
    await page.getByTestId('nav-settings').click();
    const prefs = page.getByTestId('preferences');
    await prefs.getByTestId('pref-language').waitFor();
    assert.equal(await prefs.getByTestId('pref-language').inputValue(), 'en');
    await prefs.getByTestId('pref-language').selectOption('de');
    await prefs.getByRole('heading', { name: 'Einstellungen' }).waitFor();
    assert.equal(await search.getAttribute('placeholder'), 'Hosts durchsuchen…');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    await page.getByTestId('preferences-close').click();

    await page.reload();
    await waitReady(page);
    await page.waitForFunction(() => document.documentElement.lang === 'de');
    assert.equal(await page.getByTestId('host-search').getAttribute('placeholder'), 'Hosts durchsuchen…');
    assert.equal(await page.getByTestId('status-connected').textContent(), '0 verbunden');
  });

  it('splits the view and moves a tab to the other panel by menu and by dragging', async () => {
    await page.getByTestId('nav-home').click();
    await page.getByTestId('nav-shortcodes').click();
    await page.getByTestId('nav-issue').click();
    assert.deepEqual(await tabTitles('left'), ['Home', 'Shortcodes', 'Report an Issue']);

    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor();
    assert.equal(await page.getByTestId('split-button').getAttribute('title'), 'Close split');
    // The right panel has no tab yet and shows the welcome view.
    await page.getByTestId('panel-right').getByTestId('welcome-view').waitFor();

    await page.getByTestId('tab-bar-left').getByTestId('tab').filter({ hasText: 'Home' }).click({ button: 'right' });
    await page.getByTestId('tm-move').click();
    await page.getByTestId('tab-bar-right').getByTestId('tab').filter({ hasText: 'Home' }).waitFor();
    assert.deepEqual(await tabTitles('left'), ['Shortcodes', 'Report an Issue']);

    const dragged = page.getByTestId('tab-bar-left').getByTestId('tab').filter({ hasText: 'Shortcodes' });
    await dragged.dragTo(page.getByTestId('tab-bar-right').getByTestId('tab').filter({ hasText: 'Home' }));
    await page.getByTestId('tab-bar-right').getByTestId('tab').filter({ hasText: 'Shortcodes' }).waitFor();
    assert.deepEqual(await tabTitles('left'), ['Report an Issue']);
    assert.deepEqual((await tabTitles('right')).sort(), ['Home', 'Shortcodes']);

    // Closing the split brings every tab back to the left panel, in list order.
    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor({ state: 'detached' });
    assert.equal((await tabTitles('left')).length, 3);
  });

  it('reopens a closed tab from the tab menu', async () => {
    await page.getByTestId('nav-home').click();
    await page.getByTestId('nav-shortcodes').click();
    const home = page.getByTestId('tab').filter({ hasText: 'Home' });
    await home.hover();
    await home.getByTestId('tab-close').click();
    assert.deepEqual(await tabTitles('left'), ['Shortcodes']);

    await page.getByTestId('tab').first().click({ button: 'right' });
    const menu = page.getByTestId('tab-menu');
    await menu.waitFor();
    // Keyboard: the first item has the focus; End goes to the last one.
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Close');
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'Reopen Last Closed');
    await page.keyboard.press('Enter');
    await menu.waitFor({ state: 'detached' });
    assert.deepEqual(await tabTitles('left'), ['Shortcodes', 'Home']);
    assert.equal(await page.getByTestId('tab').filter({ hasText: 'Home' }).getAttribute('data-active'), '1');

    // A middle click closes a tab.
    await page.getByTestId('tab').filter({ hasText: 'Shortcodes' }).click({ button: 'middle' });
    assert.deepEqual(await tabTitles('left'), ['Home']);
  });

  it('types into a terminal on the built-in local host', async (t) => {
    const local = (await hostRows(page)).find((r) => r.authType === 'local');
    const probe = await page.evaluate(
      (id) => window.__kelvor.call('Connect', id).then(() => 'ok', (e) => e.message),
      local.id,
    );
    if (/unknown method/i.test(probe)) {
      t.skip(`the back end has no terminals yet (${probe})`);
      return;
    }
    await page.reload();
    await waitReady(page);
    await page.locator(`[data-testid="host-row"][data-host-id="${local.id}"]`).dblclick();
    const view = page.locator('[data-testid="terminal-view"][data-ready="1"]');
    await view.waitFor({ timeout: 20_000 });
    await view.click();
    await page.keyboard.type('echo kelvor-$((6*7))\n');
    await page.waitForFunction(
      () => document.querySelector('[data-testid="terminal-widget"] .xterm-rows')?.textContent.includes('kelvor-42'),
      null,
      { timeout: 20_000 },
    );
    await page.getByTestId('host-connected-dot').waitFor();
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 connected');
  });
});
