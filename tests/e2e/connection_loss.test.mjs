// A connection that drops under an open terminal: the server side of the
// connection is killed (the listening server stays), the terminal says so and
// keeps its output, the host shows as disconnected, and Enter connects again
// with a new shell in the same tab.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/connection_loss.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, saveTrustedHost } from './lib.mjs';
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
