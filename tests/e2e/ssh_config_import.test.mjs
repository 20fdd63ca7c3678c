// Hosts from ~/.ssh/config, imported with one click in the sidebar, one of
// them behind the other as its jump host: the list shows the route, and a
// terminal opened on the inner host runs through the jump host.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/ssh_config_import.test.mjs

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

describe('hosts imported from ~/.ssh/config', { timeout: 120_000, skip: needsRoot }, () => {
  let sshd;
  let app;
  let page;

  before(async () => {
    sshd = await Sshd.start();
  });
  after(async () => {
    await sshd?.stop();
  });
  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  const hostRow = (name) => page.getByTestId('host-row').filter({ hasText: name });

  it('imports the Host blocks, shows the route and connects through the jump host', async () => {
    mkdirSync(path.join(app.home, '.ssh'), { recursive: true });
    writeFileSync(
      path.join(app.home, '.ssh/config'),
      [
        'Host bastion',
        '  HostName 127.0.0.1',
        `  Port ${sshd.port}`,
        `  User ${sshd.user}`,
        'Host inner',
        '  HostName 127.0.0.1',
        `  Port ${sshd.port}`,
        `  User ${sshd.user}`,
        '  ProxyJump bastion',
        'Host *.wild',
        '  User nobody',
        '',
      ].join('\n'),
    );
    await page.getByTestId('import-ssh-config').click();
    const status = page.getByTestId('import-status');
    await status.waitFor();
    assert.equal(await status.textContent(), 'Imported 2 hosts from ~/.ssh/config, 1 skipped');
    assert.match(await status.getAttribute('title'), /\*\.wild: wildcard pattern/);
    await hostRow('inner').waitFor();
    assert.equal((await hostRow('inner').getByTestId('host-route').textContent()).trim(), '· via bastion');

    // The imported hosts log in with the agent; give them the password and trust the key.
    const ids = await page.evaluate(async (pw) => {
      const hosts = await window.__kelvor.ListHosts();
      const out = {};
      for (const h of hosts.filter((x) => x.auth_type !== 'local')) {
        await window.__kelvor.SaveHost({ ...h, auth_type: 'password', password: pw });
        out[h.name] = h.id;
      }
      return out;
    }, sshd.password);
    const first = await page.evaluate((id) => window.__kelvor.call('Connect', id).then(() => 'ok', (e) => e.message), ids.bastion);
    assert.match(first, /^UNKNOWN_HOST:/);
    await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
    await page.evaluate(() => window.__kelvor.reload());
    await waitReady(page);

    // The editor offers the route and keeps it.
    await hostRow('inner').click({ button: 'right' });
    await page.getByTestId('hm-edit').click();
    assert.equal(await page.getByTestId('hf-jump').inputValue(), ids.bastion);
    await page.getByTestId('host-form-close').click();

    await hostRow('inner').dblclick();
    const view = page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');
    await view.waitFor({ timeout: 20_000 });
    await view.click();
    await page.keyboard.type('echo via-$((6*7))\n');
    await page.waitForFunction(
      (el) => el.querySelector('.xterm-rows').textContent.includes('via-42'),
      await view.elementHandle(),
      { timeout: 20_000 },
    );
    // Both are connected: the jump host first, on the way.
    assert.equal(await page.getByTestId('status-connected').textContent(), '2 connected');
  });
});
