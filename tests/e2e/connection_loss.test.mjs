// A connection that drops under an open terminal: the server side of the
// connection is killed (the listening server stays), the terminal says so and
// keeps its output, the host shows as disconnected, and Enter connects again
// with a new shell in the same tab. A tmux tab comes back attached to the
// same session on the server, with what it showed before (checked with
// `tmux capture-pane` there). A host behind a jump host, on a second server,
// is lost with the jump host's connection and comes back through it.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/connection_loss.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, saveTrustedHost, until, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

/** Kills every process the server started for its connections; the listener stays. */
function killConnections(sshd) {
  const listener = Number(readFileSync(path.join(path.dirname(sshd.log), 'sshd.pid'), 'utf8').trim());
  const table = execFileSync('ps', ['-e', '-o', 'pid=,ppid='], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((l) => l.trim().split(/\s+/).map(Number));
  const doomed = [];
  let frontier = [listener];
  while (frontier.length) {
    const children = table.filter(([, ppid]) => frontier.includes(ppid)).map(([pid]) => pid);
    doomed.push(...children);
    frontier = children;
  }
  assert.ok(doomed.length > 0, 'the server has no connection to kill');
  for (const pid of doomed) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone with its parent.
    }
  }
}

describe('a lost connection under an open terminal', { timeout: 120_000, skip: needsRoot }, () => {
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

  const readyView = () => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');
  const terminalText = (view) => view.evaluate((el) => el.querySelector('.xterm-rows').textContent.replace(/\u00a0/g, ' '));
  const waitForText = (view, text) =>
    page.waitForFunction(
      ([el, t]) => el.querySelector('.xterm-rows').textContent.replace(/\u00a0/g, ' ').includes(t),
      [view, text],
      { timeout: 20_000 },
    );

  /** Runs tmux as the server's user (the sessions the app's shells see). */
  const serverTmux = (...args) =>
    execFileSync('runuser', ['-u', sshd.user, '--', 'tmux', ...args], { encoding: 'utf8', env: { PATH: process.env.PATH } });
  /** "name attached-clients" for each of the user's sessions; none when no tmux server runs. */
  const serverSessions = () => {
    try {
      return serverTmux('ls', '-F', '#{session_name} #{session_attached}').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  // A name of this run only: other tests may use the same user's tmux server.
  const session = `kv${process.pid}-reattach`;
  after(() => {
    try {
      serverTmux('kill-session', '-t', `=${session}`);
    } catch {
      // Never made, or gone already.
    }
  });

  it('brings a tmux tab back attached to the same session, with its output kept on the server', async () => {
    await saveTrustedHost(page, sshd, 'tmuxed');
    await page.getByTestId('nav-tmux').click();
    await page.getByTestId('tmux-new').click();
    const form = page.getByTestId('tmux-new-form');
    await form.getByTestId('tmux-new-host').selectOption({ label: 'tmuxed (not connected)' });
    await form.getByTestId('tmux-new-name').fill(session);
    await form.getByTestId('tmux-new-add').click();
    await form.waitFor({ state: 'detached', timeout: 20_000 });
    const tab = page.getByTestId('tab').filter({ hasText: `tmuxed › ${session}` });
    await tab.waitFor();
    const view = readyView();
    await view.waitFor({ timeout: 20_000 });
    const handle = await view.elementHandle();
    await view.click();
    await page.keyboard.type('echo before-$((40+2))\n');
    await waitForText(handle, 'before-42');
    // The session's identity on the server: its id and the shell in its pane.
    const identity = () => serverTmux('display-message', '-p', '-t', `=${session}:`, '#{session_id} #{pane_pid}').trim();
    const before = identity();
    await until(() => serverSessions().includes(`${session} 1`));

    killConnections(sshd);
    await waitForText(handle, 'Connection lost: ssh connection lost');
    // The tmux server outlives the connection; only its client is gone.
    await until(() => serverSessions().includes(`${session} 0`));
    assert.equal(identity(), before);

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '1 connected', null, {
      timeout: 20_000,
    });
    await readyView().waitFor({ timeout: 20_000 });
    // Attached again, the same tab: tmux draws the session's screen anew, the
    // earlier output on it and the loss notice gone from it.
    await until(() => serverSessions().includes(`${session} 1`), 20_000);
    await waitForText(handle, 'before-42');
    await page.waitForFunction((el) => !el.querySelector('.xterm-rows').textContent.includes('Connection lost'), handle, {
      timeout: 20_000,
    });
    await page.keyboard.type('echo after-$((50+5))\n');
    await waitForText(handle, 'after-55');
    assert.ok((await terminalText(handle)).includes('before-42'));
    assert.equal(await tab.count(), 1);
    assert.equal(identity(), before);
    assert.equal(serverSessions().filter((l) => l.startsWith(`${session} `)).length, 1);

    // The server's own record of the pane, scrollback included.
    const pane = serverTmux('capture-pane', '-p', '-S', '-', '-t', `=${session}:`);
    assert.match(pane, /^before-42$/m);
    assert.match(pane, /^after-55$/m);
    assert.ok(pane.indexOf('before-42') < pane.indexOf('after-55'), pane);
  });

  it('loses the host behind a jump host with the jump connection, and reconnects through it', async () => {
    const inner = await Sshd.start(30_000, { address: '127.0.0.2' });
    try {
      const bastion = await saveTrustedHost(page, sshd, 'bastion');
      const id = await page.evaluate(
        (h) => window.__kelvor.SaveHost(h),
        { name: 'inner', host: inner.host, port: inner.port, username: inner.user, auth_type: 'password', password: inner.password, jump_host_id: bastion },
      );
      // The jump host's key is known: the connect gets through it and stops at the target's key.
      const first = await page.evaluate((hostId) => window.__kelvor.call('Connect', hostId).then(() => 'connected', (e) => e.message), id);
      assert.match(first, /^UNKNOWN_HOST:/);
      await page.evaluate(([host, port]) => window.__kelvor.call('TrustHost', host, port), [inner.host, inner.port]);
      await page.evaluate(() => window.__kelvor.reload());
      await waitReady(page);

      await page.getByTestId('host-row').filter({ hasText: 'inner' }).dblclick();
      const view = readyView();
      await view.waitFor({ timeout: 20_000 });
      const handle = await view.elementHandle();
      await view.click();
      // The target's shell came in from the jump server, on the target's address.
      await page.keyboard.type('echo route-$((1+1)) $SSH_CONNECTION\n');
      await waitForText(handle, `route-2 127.0.0.1 `);
      assert.match(await terminalText(handle), new RegExp(`route-2 127\\.0\\.0\\.1 \\d+ 127\\.0\\.0\\.2 ${inner.port}`));
      await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '2 connected');

      // Only the jump server's connections die; the target's server is untouched.
      killConnections(sshd);
      await waitForText(handle, 'Connection lost: ');
      await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '0 connected');
      await page.getByTestId('notification').filter({ hasText: 'inner: ' }).waitFor();
      await page.getByTestId('notification').filter({ hasText: 'bastion: ' }).waitFor();

      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '2 connected', null, {
        timeout: 20_000,
      });
      await readyView().waitFor({ timeout: 20_000 });
      await page.keyboard.type('echo back-$((7*8))\n');
      await waitForText(handle, 'back-56');
    } finally {
      await inner.stop();
    }
  });

  it('shows the loss in the terminal and reconnects on Enter', async () => {
    const id = await saveTrustedHost(page, sshd, 'flaky');
    await page.getByTestId('host-row').filter({ hasText: 'flaky' }).dblclick();
    const view = readyView();
    await view.waitFor({ timeout: 20_000 });
    const handle = await view.elementHandle();
    await view.click();
    await page.keyboard.type('echo before-$((40+2))\n');
    await waitForText(handle, 'before-42');
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 connected');

    killConnections(sshd);
    await waitForText(handle, 'Connection lost: ssh connection lost');
    assert.match(await terminalText(handle), /Connection lost: .* — press Enter to reconnect/);
    // The output from before stays; the host is no longer counted as connected.
    assert.ok((await terminalText(handle)).includes('before-42'));
    await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '0 connected');
    await page.getByTestId('notification').filter({ hasText: 'flaky: ssh connection lost' }).waitFor();

    // Keys other than Enter go nowhere; Enter brings a new shell into the same tab.
    await page.keyboard.type('x');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '1 connected', null, {
      timeout: 20_000,
    });
    await readyView().waitFor({ timeout: 20_000 });
    await page.keyboard.type('echo after-$((50+5))\n');
    await waitForText(handle, 'after-55');
    assert.equal(await page.locator('[data-testid="tab-title"]').count(), 1);

    // Lost again: this time "Reconnect" in the host's menu brings the tab back.
    killConnections(sshd);
    await page.waitForFunction(() => document.querySelector('[data-testid="status-connected"]')?.textContent === '0 connected');
    await page.getByTestId('host-row').filter({ hasText: 'flaky' }).click({ button: 'right' });
    await page.getByTestId('hm-reconnect').click();
    await readyView().waitFor({ timeout: 20_000 });
    await readyView().click();
    await page.keyboard.type('echo menu-$((60+6))\n');
    await waitForText(handle, 'menu-66');
    assert.equal(await page.locator('[data-testid="tab-title"]').count(), 1);
  });
});
