// The sidebar's tmux panel against the real back end and a real OpenSSH
// server: a session created from the panel opens an attached terminal tab,
// is renamed in place and killed after the question (each checked with
// `tmux ls` on the server); after a page reload, the cached sessions of a
// host that is not connected show muted, with Connect.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/tmux.test.mjs

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, saveTrustedHost, until, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const run = promisify(execFile);
const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

/** The server user's tmux session names (`tmux ls` as that user). */
async function serverSessions(user) {
  const { stdout } = await run('runuser', ['-u', user, '--', 'sh', '-c', "tmux ls -F '#{session_name}' 2>/dev/null || true"], {
    env: { PATH: process.env.PATH },
  });
  return stdout.split('\n').filter(Boolean);
}

describe('tmux panel against the test SSH server', { timeout: 240_000, skip: needsRoot }, () => {
  let sshd;
  let app;
  let page;
  // Names of this run only: other tests may use the same user's tmux server.
  const tag = `kv${process.pid}`;

  before(async () => {
    sshd = await Sshd.start();
  });

  after(async () => {
    for (const name of await serverSessions(sshd.user).catch(() => [])) {
      if (name.startsWith(tag)) await run('runuser', ['-u', sshd.user, '--', 'tmux', 'kill-session', '-t', name]).catch(() => {});
    }
    await sshd?.stop();
  });

  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  /** A password host for the server with its key trusted, not connected; resolves with its id. */
  async function trustedHost(name) {
    const id = await saveTrustedHost(page, sshd, name);
    return id;
  }

  const panel = () => page.getByTestId('tmux-panel');
  const entry = (name) => panel().getByTestId('tmux-entry').filter({ has: page.getByTestId('tmux-host-name').getByText(name, { exact: true }) });
  const session = (name) => panel().locator(`[data-testid="tmux-session"][data-name="${name}"]`);
  const openTmuxView = () => page.getByTestId('nav-tmux').click();

  it('creates a session from the panel, attaches it in a tab, renames and kills it', async () => {
    await trustedHost('tmux-host');
    await openTmuxView();
    await panel().getByText('Connect to a host to manage its tmux sessions').waitFor();

    // New Session: the host is offered "(not connected)"; the form connects it first.
    await page.getByTestId('tmux-new').click();
    const form = page.getByTestId('tmux-new-form');
    await form.waitFor();
    assert.equal(await form.getByTestId('tmux-new-host').locator('option:checked').textContent(), 'tmux-host (not connected)');
    assert.equal(await form.getByTestId('tmux-new-name').getAttribute('placeholder'), 'session name (default: main)');
    const name = `${tag}-work`;
    await form.getByTestId('tmux-new-name').fill(name);
    await form.getByTestId('tmux-new-add').click();
    await form.waitFor({ state: 'detached', timeout: 20_000 });

    // An attached terminal tab titled "host › session".
    const tab = page.getByTestId('tab').filter({ hasText: `tmux-host › ${name}` });
    await tab.waitFor();
    await page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]').waitFor({ timeout: 20_000 });
    assert.ok((await serverSessions(sshd.user)).includes(name));
    await session(name).waitFor({ timeout: 20_000 });
    // The tab attaches after the listing that followed the creation: Refresh shows it attached.
    await until(async () => {
      await page.getByTestId('tmux-refresh').click();
      return (await session(name).textContent()).includes('attached');
    });
    assert.match(await session(name).getByTestId('tmux-session-meta').textContent(), /^1 window · \d+s ago$/);
    assert.equal(await entry('tmux-host').getAttribute('data-live'), '1');

    // Rename in place.
    const renamed = `${tag}-renamed`;
    await session(name).hover();
    await session(name).getByTestId('tmux-rename').click();
    const input = panel().getByTestId('tmux-rename-input');
    assert.equal(await input.inputValue(), name);
    await input.fill(`  ${renamed} `);
    await panel().getByTestId('tmux-rename-ok').click();
    await session(renamed).waitFor();
    const afterRename = await serverSessions(sshd.user);
    assert.ok(afterRename.includes(renamed) && !afterRename.includes(name), afterRename.join(','));

    // Kill asks first; Cancel keeps the session.
    await session(renamed).hover();
    await session(renamed).getByTestId('tmux-kill').click();
    const ask = page.getByTestId('tmux-kill-confirm');
    await ask.getByText(`Kill session ${renamed}? Programs running in it will end.`).waitFor();
    await page.getByTestId('tmux-kill-confirm-cancel').click();
    await ask.waitFor({ state: 'detached' });
    assert.ok((await serverSessions(sshd.user)).includes(renamed));
    await session(renamed).hover();
    await session(renamed).getByTestId('tmux-kill').click();
    await page.getByTestId('tmux-kill-confirm-ok').click();
    await session(renamed).waitFor({ state: 'detached' });
    assert.ok(!(await serverSessions(sshd.user)).includes(renamed));
  });

  it('shows the cached sessions of a host that is not connected after a reload, muted, with Connect', async () => {
    const id = await trustedHost('cached-host');
    const name = `${tag}-cached`;
    await run('runuser', ['-u', sshd.user, '--', 'tmux', 'new-session', '-d', '-s', name]);
    await page.getByTestId('host-row').filter({ hasText: 'cached-host' }).dblclick();
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor({ timeout: 20_000 });
    await openTmuxView();
    await session(name).waitFor({ timeout: 20_000 });
    const cached = await page.evaluate((hostId) => JSON.parse(localStorage.getItem(`kelvssh:tmux:${hostId}`)), id);
    assert.equal(cached.hostName, 'cached-host');
    assert.ok(cached.sessions.some((s) => s.name === name));

    // Disconnected on the back end, then the page starts over: only the cache knows the sessions.
    await page.evaluate((hostId) => window.__kelvor.call('Disconnect', hostId), id);
    await page.reload();
    await waitReady(page);
    await openTmuxView();
    const e = entry('cached-host');
    await e.waitFor();
    assert.equal(await e.getAttribute('data-live'), null);
    assert.equal(await e.getByTestId('tmux-cache-age').textContent(), 'just now');
    await e.getByTestId('tmux-connect').waitFor();
    const row = session(name);
    assert.equal(await row.evaluate((el) => getComputedStyle(el).opacity), '0.6');
    await row.hover();
    assert.equal(await row.getByTestId('tmux-attach').count(), 0);

    // Connect from the row: live again, with the server's sessions.
    await e.getByTestId('tmux-connect').click();
    await until(async () => (await e.getAttribute('data-live')) === '1', 20_000);
    assert.equal(await row.evaluate((el) => getComputedStyle(el).opacity), '1');
  });
});
