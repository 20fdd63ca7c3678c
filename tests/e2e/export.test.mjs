// Host export and import through the page against the real back end: the
// export dialog opened from a host's menu writes that host through the
// in-page save dialog (without and with secrets, and sealed under a
// passphrase); the sealed file imports only with the right passphrase.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, beforeEach, describe, it } from 'node:test';
import { TempDirs, openApp, until, waitReady } from './lib.mjs';

describe('host export and import', { timeout: 180_000 }, () => {
  let dirs;
  let app;
  let page;

  beforeEach(async () => {
    dirs = new TempDirs();
    app = await openApp(dirs);
    page = app.page;
    await page.evaluate(async () => {
      const k = window.__kelvor;
      await k.SaveHost({ name: 'web', host: '203.0.113.7', port: 2222, username: 'deploy', auth_type: 'password', password: 'hunter2' });
      await k.SaveHost({ name: 'db', host: '203.0.113.8', port: 22, username: 'pg', auth_type: 'agent', group: 'Data' });
    });
    await page.reload();
    await waitReady(page);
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

  const hostCount = () => page.evaluate(() => window.__kelvor.ListHosts().then((l) => l.filter((h) => h.auth_type !== 'local').length));

  async function exportWeb(fileName, { secrets = false, passphrase = '' } = {}) {
    await page.locator('[data-testid="host-row"]', { hasText: 'web' }).first().click({ button: 'right' });
    await page.getByTestId('hm-export').click();
    const dialog = page.getByTestId('export-dialog');
    await dialog.waitFor();
    assert.equal(await page.getByTestId('export-count').textContent(), '1 of 2 hosts selected');
    if (secrets) await page.getByTestId('export-include-secrets').check();
    if (passphrase) {
      await page.getByTestId('export-passphrase').fill(passphrase);
      await page.getByTestId('export-passphrase-confirm').fill(passphrase);
    }
    await page.getByTestId('export-ok').click();
    const chooser = page.getByTestId('path-dialog');
    await chooser.waitFor();
    await page.waitForSelector('[data-testid="path-dialog"][data-mode="browse"]');
    await chooser.getByTestId('dialog-path').fill(fileName);
    await chooser.getByTestId('dialog-ok').click();
    await dialog.waitFor({ state: 'detached' });
    const file = path.join(app.home, fileName);
    await until(() => readFile(file, 'utf8').then(Boolean, () => false));
    return readFile(file, 'utf8');
  }

  it('exports the one host it was opened for, with and without secrets', async () => {
    const plain = JSON.parse(await exportWeb('plain.json'));
    assert.equal(plain.version, 1);
    assert.deepEqual(
      plain.hosts.map((h) => [h.name, h.host, h.port, 'password' in h]),
      [['web', '203.0.113.7', 2222, false]],
    );
    const withSecrets = JSON.parse(await exportWeb('secrets.json', { secrets: true }));
    assert.equal(withSecrets.hosts[0].password, 'hunter2');
    assert.equal(withSecrets.sealed, undefined);
  });

  it('seals the secrets under a passphrase and imports them only with it', async () => {
    const text = await exportWeb('sealed.json', { secrets: true, passphrase: 'correct horse' });
    assert.ok(!text.includes('hunter2'));
    const sealed = JSON.parse(text);
    assert.equal(sealed.sealed.cipher, 'aes-256-gcm');
    assert.equal(sealed.sealed.kdf, 'scrypt');
    assert.equal('password' in sealed.hosts[0], false);

    const before = await hostCount();
    const importOnce = async () => {
      await page.getByTestId('import-hosts').click();
      await page.waitForSelector('[data-testid="path-dialog"][data-mode="browse"]');
      await page.locator('[data-testid="chooser-entry"][data-name="sealed.json"]').dblclick();
      await page.getByTestId('passphrase-input').waitFor();
    };
    await importOnce();
    await page.getByTestId('passphrase-input').fill('wrong horse');
    await page.getByTestId('passphrase-ok').click();
    await until(async () => (await page.getByTestId('passphrase-error').count()) > 0);
    assert.equal(await page.getByTestId('passphrase-error').textContent(), 'wrong passphrase');
    assert.equal(await hostCount(), before);

    await page.getByTestId('passphrase-input').fill('correct horse');
    await page.getByTestId('passphrase-ok').click();
    await until(async () => (await page.getByTestId('import-status').count()) > 0);
    assert.equal(await page.getByTestId('import-status').textContent(), 'Imported 1 host');
    assert.equal(await hostCount(), before + 1);
    const copies = await page.evaluate(() => window.__kelvor.ListHosts().then((l) => l.filter((h) => h.name === 'web')));
    assert.equal(copies.length, 2);
    for (const c of copies) assert.equal(c.password, 'hunter2');
  });
});
