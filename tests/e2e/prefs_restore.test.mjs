// Start-up tabs against the real back end: a fresh install opens a local
// terminal; the open terminal tabs are kept in a setting and reopened after
// a restart of the back end on the same data folder, while a host that cannot
// be reached shows its error and opens nothing.

import assert from 'node:assert/strict';
import net from 'node:net';
import { afterEach, beforeEach, describe, it } from 'node:test';
import { TempDirs, openApp, until } from './lib.mjs';

/** A loopback port with nothing listening on it. */
async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

describe('terminal tabs at start', { timeout: 180_000 }, () => {
  let dirs;
  let app;

  beforeEach(() => {
    dirs = new TempDirs();
  });

  afterEach(async () => {
    try {
      if (app) assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      app = undefined;
      await dirs.cleanup();
    }
  });

  const titles = (page) => page.$$eval('[data-testid="tab-title"]', (els) => els.map((e) => e.textContent));

  it('opens a local terminal on a fresh start and restores the tabs after a restart', async () => {
    app = await openApp(dirs, { startupTabs: true });
    let page = app.page;
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor();
    const local = await page.evaluate(() => window.__kelvor.ListHosts().then((l) => l.find((h) => h.auth_type === 'local')));
    assert.deepEqual(await titles(page), [local.name]);

    // A second tab, on a host nobody answers for: its tab is recorded, too.
    const port = await closedPort();
    const deadId = await page.evaluate(
      (p) => window.__kelvor.SaveHost({ name: 'unreachable', host: '127.0.0.1', port: p, username: 'nobody', auth_type: 'password', password: 'x' }),
      port,
    );
    const record = await until(async () => {
      const v = await page.evaluate(() => window.__kelvor.GetSetting('openTerminalTabs'));
      return v && JSON.parse(v).length === 1 ? JSON.parse(v) : null;
    });
    assert.deepEqual(record, [{ hostId: local.id, title: local.name, panel: 'left' }]);
    await page.evaluate(
      (saved) => window.__kelvor.SetSetting('openTerminalTabs', JSON.stringify(saved)),
      [...record, { hostId: deadId, title: 'unreachable', panel: 'left' }],
    );

    const { home, configHome } = app;
    await app.close();
    app = await openApp(dirs, { home, configHome, startupTabs: true });
    page = app.page;
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor();
    // The failing host's error shows; its tab does not open, and no second local terminal either.
    const toast = page.locator('[data-testid="notification"][data-kind="error"]', { hasText: 'unreachable' });
    await toast.waitFor({ timeout: 30_000 });
    assert.deepEqual(await titles(page), [local.name]);
  });

  it('opens nothing when both start-up preferences are off', async () => {
    app = await openApp(dirs);
    assert.deepEqual(await titles(app.page), []);
    assert.equal(await app.page.getByTestId('welcome-view').count(), 1);
  });
});
