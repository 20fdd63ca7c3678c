// The page against the real back end and a real OpenSSH server whose host
// keys change: the server is started again on the same port with new keys, as
// after a reinstall (or as a man in the middle would look). The page warns
// instead of offering to trust, Cancel is the default, and "Replace key…"
// replaces the recorded key only after the host name is typed.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/ui_host_key.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { TempDirs, openApp, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

/** The SHA-256 fingerprints of a server's host keys, in the program's padded form. */
function fingerprintsOf(sshd) {
  const dir = path.dirname(sshd.key);
  return ['ed25519', 'ecdsa', 'rsa'].map(
    (t) => `${execFileSync('ssh-keygen', ['-l', '-E', 'sha256', '-f', path.join(dir, `ssh_host_${t}_key.pub`)], { encoding: 'utf8' }).split(' ')[1]}=`,
  );
}

describe('a server whose host key changed', { timeout: 180_000, skip: needsRoot }, () => {
  let sshd;
  let dirs;
  let app;

  before(async () => {
    sshd = await Sshd.start();
    dirs = new TempDirs();
    app = await openApp(dirs);
  });

  after(async () => {
    try {
      if (app) assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      await dirs?.cleanup();
      await sshd?.stop();
    }
  });

  it('warns, refuses by default, and replaces the old key only once the host name is typed', async () => {
    const { page, home } = app;
    const knownHosts = path.join(home, '.kelvssh/known_hosts');
    const serverLines = () => readFileSync(knownHosts, 'utf8').split('\n').filter((l) => l.startsWith(`[127.0.0.1]:${sshd.port} `));
    const hostRow = page.getByTestId('host-row').filter({ hasText: 'rekeyed' });
    const readyView = page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');

    // First contact: the key is trusted as usual.
    const id = await page.evaluate(
      (h) => window.__kelvor.SaveHost({ name: 'rekeyed', host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password }),
      { port: sshd.port, user: sshd.user, password: sshd.password },
    );
    const first = await page.evaluate((hostId) => window.__kelvor.call('Connect', hostId).then(() => 'connected', (e) => e.message), id);
    assert.match(first, /^UNKNOWN_HOST:/);
    await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
    const trusted = serverLines();
    assert.equal(trusted.length, 1);
    const oldFingerprints = fingerprintsOf(sshd);

    // The same server again, on the same port, with new host keys.
    const port = sshd.port;
    await sshd.stop();
    sshd = await Sshd.start(30_000, { port });
    assert.equal(sshd.port, port);
    const newFingerprints = fingerprintsOf(sshd);
    await page.evaluate(() => window.__kelvor.reload());
    await waitReady(page);

    await hostRow.dblclick();
    const dialog = page.getByTestId('host-key-changed');
    await dialog.waitFor({ timeout: 20_000 });
    assert.equal(await page.getByTestId('trust-dialog').count(), 0, 'no offer to trust the new key');
    assert.equal(await page.getByTestId('hkc-title').textContent(), 'The host key of 127.0.0.1 has changed');
    const shown = await page.getByTestId('hkc-new-fingerprint').textContent();
    assert.ok(newFingerprints.includes(shown), `${shown} is none of the new keys`);
    const recorded = await page.getByTestId('hkc-old-fingerprint').allTextContents();
    assert.equal(recorded.length, 1);
    assert.ok(oldFingerprints.includes(recorded[0]), `${recorded[0]} is none of the old keys`);
    assert.match(await dialog.textContent(), /man-in-the-middle/);

    // Cancel has the keyboard: Enter refuses, and nothing changes.
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'hkc-cancel');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(serverLines(), trusted);
    assert.equal(await page.evaluate((hostId) => window.__kelvor.call('IsConnected', hostId), id), false);
    assert.equal(await readyView.count(), 0);

    // Replace key…: only the exact host name enables the replacement.
    await hostRow.dblclick();
    await dialog.waitFor({ timeout: 20_000 });
    await page.getByText('Replace key…').click();
    const input = page.getByTestId('hkc-confirm-input');
    await input.fill('127.0.0.2');
    assert.equal(await page.getByTestId('hkc-confirm').isDisabled(), true);
    await input.fill('127.0.0.1');
    await page.getByTestId('hkc-confirm').click();
    await dialog.waitFor({ state: 'detached' });
    await readyView.waitFor({ timeout: 20_000 });

    // The old line is gone, not kept beside the new one.
    const now = serverLines();
    assert.equal(now.length, 1);
    assert.notEqual(now[0], trusted[0]);
    await page.getByTestId('host-connected-dot').waitFor();
  });
});
