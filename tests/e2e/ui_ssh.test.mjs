// The page against the real back end and a real OpenSSH server (sshd.mjs):
// a password host made in the host editor, the trust dialog for its unknown
// key, a terminal that runs commands, follows the window's size and expands
// "#trigger" snippets; a terminal tab moved between panels keeping its
// session and a closed one reopened with a new session; the trust dialog in
// another language, its Cancel, and a refused password shown under the host.
// Each test has its own back end with a fresh HOME and XDG_CONFIG_HOME.
// ui.test.mjs covers the same frame with the built-in local host.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/ui_ssh.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { TempDirs, openApp, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

/** The lines the terminal of a view shows, spaces as spaces, trailing blanks cut. */
export function terminalLines(page, view) {
  return view.evaluate((el) =>
    [...el.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()),
  );
}

/** Waits until one shown line of the view's terminal matches re; resolves with the match. */
export async function waitForLine(page, view, re, timeout = 20_000) {
  const handle = await view.elementHandle();
  try {
    await page.waitForFunction(
      ([el, source, flags]) => {
        const r = new RegExp(source, flags);
        return [...el.querySelectorAll('.xterm-rows > div')].some((row) => r.test(row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
      },
      [handle, re.source, re.flags],
      { timeout },
    );
  } catch (err) {
    const shown = await terminalLines(page, view).catch(() => []);
    throw new Error(`no terminal line matched ${re} within ${timeout} ms; the terminal shows:\n${shown.filter(Boolean).join('\n')}`, { cause: err });
  }
  const lines = await terminalLines(page, view);
  return lines.map((l) => re.exec(l)).find(Boolean);
}

describe('KelvorSSH against the test SSH server', { timeout: 240_000, skip: needsRoot }, () => {
  let sshd;
  let hostKeyFingerprints;
  let dirs;
  let app;
  let home;
  let page;

  before(async () => {
    sshd = await Sshd.start();
    // The fingerprints of the server's host keys, as ssh-keygen prints them.
    const keyDir = path.dirname(sshd.key);
    hostKeyFingerprints = ['ed25519', 'ecdsa', 'rsa'].map((t) =>
      execFileSync('ssh-keygen', ['-l', '-E', 'sha256', '-f', path.join(keyDir, `ssh_host_${t}_key.pub`)], { encoding: 'utf8' }).split(' ')[1],
    );
  });

  after(async () => {
    await sshd?.stop();
  });

  beforeEach(async () => {
    dirs = new TempDirs();
    app = await openApp(dirs);
    ({ home, page } = app);
  });

  afterEach(async () => {
    try {
      if (app) {
        assert.deepEqual(app.seen.pageErrors, []);
        assert.deepEqual(app.seen.outsideRequests, []);
      }
    } finally {
      await app?.close();
      app = undefined;
      await dirs.cleanup();
    }
  });

  const knownHosts = () => path.join(home, '.kelvssh/known_hosts');
  const knownHostsHasServer = () =>
    existsSync(knownHosts()) && readFileSync(knownHosts(), 'utf8').split('\n').some((l) => l.startsWith(`[127.0.0.1]:${sshd.port} `));
  const hostRow = (name) => page.getByTestId('host-row').filter({ hasText: name });
  const readyView = () => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');

  /** Creates a password host for the server in the host editor. */
  async function createHostInEditor(name, password = sshd.password) {
    await page.getByTestId('new-host').click();
    const form = page.getByTestId('host-form');
    await form.waitFor();
    await page.getByTestId('hf-name').fill(name);
    await page.getByTestId('hf-host').fill('127.0.0.1');
    await page.getByTestId('hf-port').fill(String(sshd.port));
    await page.getByTestId('hf-username').fill(sshd.user);
    assert.equal(await page.getByTestId('hf-auth').inputValue(), 'password');
    await page.getByTestId('hf-password').fill(password);
    await page.getByTestId('hf-save').click();
    await form.waitFor({ state: 'detached' });
    await hostRow(name).waitFor();
  }

  /** A host saved and its key trusted through the bridge, then connected from the list. */
  async function connectTrustedHost(name) {
    const id = await page.evaluate(
      (h) => window.__kelvor.SaveHost({ name: h.name, host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password }),
      { name, port: sshd.port, user: sshd.user, password: sshd.password },
    );
    const first = await page.evaluate((hostId) => window.__kelvor.call('Connect', hostId).then(() => 'connected', (e) => e.message), id);
    assert.match(first, /^UNKNOWN_HOST:/);
    await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
    await page.evaluate(() => window.__kelvor.reload());
    await waitReady(page);
    await hostRow(name).dblclick();
    const view = readyView();
    await view.waitFor({ timeout: 20_000 });
    return view;
  }

  /** Types a command line into the view's terminal. */
  async function run(view, line) {
    await view.click();
    await page.keyboard.type(`${line}\n`);
  }

  /** The shell's process id, read back through the terminal. */
  async function shellPid(view, tag) {
    await run(view, `echo ${tag}=$$`);
    return (await waitForLine(page, view, new RegExp(`^${tag}=(\\d+)$`)))[1];
  }

  it('creates a password host, trusts its key, runs commands and follows the window size', async () => {
    await createHostInEditor('fixture');
    assert.equal(knownHostsHasServer(), false);

    await hostRow('fixture').dblclick();
    const dialog = page.getByTestId('trust-dialog');
    await dialog.waitFor({ timeout: 20_000 });
    assert.equal(await dialog.getByRole('heading').textContent(), 'Unknown Host');
    assert.equal(await page.getByTestId('trust-subtitle').textContent().then((t) => t.trim()), 'The authenticity of 127.0.0.1 cannot be established.');
    const fingerprint = await page.getByTestId('trust-fingerprint').textContent();
    assert.match(fingerprint, /^SHA256:[A-Za-z0-9+/]{43}=$/);
    assert.ok(hostKeyFingerprints.includes(fingerprint.replace(/=$/, '')), `${fingerprint} is none of ${hostKeyFingerprints.join(', ')}`);

    await page.getByTestId('trust-accept').click();
    await dialog.waitFor({ state: 'detached' });
    const view = readyView();
    await view.waitFor({ timeout: 20_000 });
    assert.ok(knownHostsHasServer());
    assert.deepEqual(await page.$$eval('[data-testid="tab-title"]', (els) => els.map((e) => e.textContent)), ['fixture']);
    await page.getByTestId('host-connected-dot').waitFor();
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 connected');

    // A command and its output, from the remote shell of the test user.
    await run(view, 'echo "$(whoami)-$((6*7))"');
    await waitForLine(page, view, new RegExp(`^${sshd.user}-42$`));
    // Output beyond ASCII shows as its characters (typed as octal escapes, so only the output has them).
    await run(view, "printf 'utf8: caf\\303\\251 \\342\\202\\254 \\342\\234\\223\\n'");
    await waitForLine(page, view, /^utf8: café € ✓$/);

    // The remote side sees the terminal's size, and the new one after the window shrinks.
    const sizeOf = async () => ({ cols: Number(await view.getAttribute('data-cols')), rows: Number(await view.getAttribute('data-rows')) });
    const before = await sizeOf();
    await run(view, 'echo "size-1=$(stty size)"');
    await waitForLine(page, view, new RegExp(`^size-1=${before.rows} ${before.cols}$`));

    await page.setViewportSize({ width: 1000, height: 640 });
    await page.waitForFunction(
      ([el, cols, rows]) => Number(el.dataset.cols) < cols && Number(el.dataset.rows) < rows,
      [await view.elementHandle(), before.cols, before.rows],
    );
    const after = await sizeOf();
    await run(view, 'clear; echo "size-2=$(stty size)"');
    await waitForLine(page, view, new RegExp(`^size-2=${after.rows} ${after.cols}$`));
  });

  it('expands a #trigger snippet typed out or picked from the popup', async () => {
    const view = await connectTrustedHost('fixture');
    await page.evaluate(() =>
      window.__kelvor.SaveSnippet({ trigger: 'kvsum', command: 'echo "snippet-$((40+2))"', description: 'Adds two numbers' }),
    );
    await page.evaluate(() => window.__kelvor.SaveSnippet({ trigger: 'kvother', command: 'echo other', description: '' }));

    // The view reloads its snippets on "snippets:changed"; the popup filters as one types.
    await view.click();
    await page.keyboard.type('#kv');
    const popup = view.getByTestId('snippet-popup');
    await popup.waitFor();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="snippet-suggestion"]').length === 2);
    await page.keyboard.type('s');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="snippet-suggestion"]').length === 1);
    assert.match(await popup.getByTestId('snippet-suggestion').textContent(), /#kvsum\s*Adds two numbers/);
    await page.keyboard.type('um\n');
    await popup.waitFor({ state: 'detached' });
    await waitForLine(page, view, /^snippet-42$/);
    // The typed trigger was replaced on the command line by the snippet's command.
    const lines = await terminalLines(page, view);
    assert.ok(lines.some((l) => l.endsWith('echo "snippet-$((40+2))"')), lines.join('\n'));
    assert.ok(!lines.some((l) => l.includes('#kvsum')), lines.join('\n'));

    // Tab takes the selected suggestion (the second, after Down); Enter runs it.
    await run(view, 'clear');
    await page.keyboard.type('#KV');
    await popup.waitFor();
    await page.keyboard.press('ArrowDown');
    assert.match(await popup.locator('[aria-selected="true"]').textContent(), /#kvsum/);
    await page.keyboard.press('Tab');
    await popup.waitFor({ state: 'detached' });
    await page.keyboard.press('Enter');
    await waitForLine(page, view, /^snippet-42$/);
  });

  it('takes in a flood of output several times what the back end sends ahead of the page, whole and in order', async () => {
    const view = await connectTrustedHost('fixture');
    const id = await view.getAttribute('data-terminal-id');
    // The page's bridge socket runs in a worker of its own.
    assert.ok(await page.evaluate(() => performance.getEntriesByType('resource').some((e) => new URL(e.name).pathname === '/assets/socket-worker.js')));
    await page.evaluate((termId) => {
      window.__flood = '';
      window.__kelvor.subscribe(`terminal:data:${termId}`, (text) => void (window.__flood += text));
    }, id);
    // About 30 MB: the back end holds a page to 16 MiB not yet taken in.
    const count = 3_500_000;
    await run(view, `seq 1 ${count}; echo "flood-$((6*7))"`);
    await waitForLine(page, view, /^flood-42$/, 120_000);
    const whole = await page.evaluate((n) => {
      const lines = Array.from({ length: n }, (_, i) => String(i + 1));
      return window.__flood.includes(`${lines.join('\r\n')}\r\nflood-42\r\n`);
    }, count);
    assert.ok(whole, 'the numbers 1 to 3500000 and the marker, each on its line, with nothing lost or repeated');
  });

  it('keeps a terminal session when its tab moves between panels and opens a new one when a closed tab is reopened', async () => {
    const view = await connectTrustedHost('fixture');
    const terminalId = await view.getAttribute('data-terminal-id');
    assert.ok(terminalId);
    const pid = await shellPid(view, 'pid-a');

    const leftTab = page.getByTestId('tab-bar-left').getByTestId('tab');
    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor();
    await leftTab.filter({ hasText: 'fixture' }).click({ button: 'right' });
    await page.getByTestId('tm-move').click();
    await page.getByTestId('tab-bar-right').getByTestId('tab').filter({ hasText: 'fixture' }).waitFor();
    await page.getByTestId('panel-left').getByTestId('welcome-view').waitFor();

    // The view in the right panel is new but bound to the same terminal: same shell.
    const right = page.getByTestId('panel-right').locator('[data-testid="terminal-view"][data-ready="1"]');
    await right.waitFor();
    assert.equal(await right.getAttribute('data-terminal-id'), terminalId);
    assert.equal(await shellPid(right, 'pid-b'), pid);

    // A second terminal on the connected host opens in the focused (right) panel
    // without a new Connect; it is dragged over to the left panel.
    await page.getByTestId('host-row').filter({ hasText: 'fixture' }).click({ button: 'right' });
    await page.getByTestId('hm-new-terminal').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="tab-bar-right"] [data-testid="tab"]').length === 2);
    const second = page.getByTestId('tab-bar-right').getByTestId('tab').last();
    await second.dragTo(page.getByTestId('tab-bar-left'));
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="tab-bar-left"] [data-testid="tab"]').length === 1);
    const left = page.getByTestId('panel-left').locator('[data-testid="terminal-view"][data-ready="1"]');
    await left.waitFor({ timeout: 20_000 });
    const secondId = await left.getAttribute('data-terminal-id');
    assert.notEqual(secondId, terminalId);
    assert.notEqual(await shellPid(left, 'pid-c'), pid);

    // Closing the split brings both tabs to the left panel with their sessions.
    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor({ state: 'detached' });
    const ids = await page.$$eval('[data-testid="terminal-view"]', (els) => els.map((e) => e.dataset.terminalId).sort());
    assert.deepEqual(ids, [terminalId, secondId].sort());

    // Close the first terminal: its shell ends. Reopen it: a new session, a new shell.
    // The list keeps the first terminal first.
    const firstTab = page.getByTestId('tab').first();
    assert.equal(await page.locator(`[data-testid="tab-body"] [data-terminal-id="${terminalId}"]`).count(), 1);
    await firstTab.hover();
    await firstTab.getByTestId('tab-close').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="terminal-view"]').length === 1);
    assert.equal(await page.locator(`[data-terminal-id="${terminalId}"]`).count(), 0);
    await page.getByTestId('tab').first().click({ button: 'right' });
    await page.getByTestId('tm-reopen').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="terminal-view"][data-ready="1"]').length === 2);
    const reopened = readyView();
    const reopenedId = await reopened.getAttribute('data-terminal-id');
    assert.ok(![terminalId, secondId].includes(reopenedId), `reopened tab reuses ${reopenedId}`);
    const newPid = await shellPid(reopened, 'pid-d');
    assert.notEqual(newPid, pid);
  });

  it('keeps what a terminal showed when the split is turned on and off', async () => {
    const view = await connectTrustedHost('scrollback');
    // The quotes keep the typed line itself from matching.
    await run(view, "echo 'kept'-$((6*7))");
    await waitForLine(page, view, /^kept-42$/);
    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor();
    const left = page.getByTestId('panel-left').locator('[data-testid="terminal-view"][data-ready="1"]');
    await left.waitFor({ timeout: 20_000 });
    await waitForLine(page, left, /^kept-42$/, 5_000);
    await page.getByTestId('split-button').click();
    await page.getByTestId('panel-right').waitFor({ state: 'detached' });
    const back = readyView();
    await back.waitFor({ timeout: 20_000 });
    await waitForLine(page, back, /^kept-42$/, 5_000);
    // Still the same shell, still taking input.
    await run(back, "echo 'after'-$((6*7))");
    await waitForLine(page, back, /^after-42$/);
  });

  it('asks in the chosen language, cancels, then trusts; a refused password is shown under the host', async () => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('pref-language').selectOption('de');
    await page.getByRole('heading', { name: 'Einstellungen' }).waitFor();
    await page.getByTestId('preferences-close').click();

    await createHostInEditor('fixture');
    await hostRow('fixture').dblclick();
    const dialog = page.getByTestId('trust-dialog');
    await dialog.waitFor({ timeout: 20_000 });
    assert.equal(await dialog.getByRole('heading').textContent(), 'Unbekannter Host');
    assert.equal(await page.getByTestId('trust-accept').textContent().then((t) => t.trim()), 'Vertrauen & verbinden');
    assert.match(await page.getByTestId('trust-subtitle').textContent(), /Die Echtheit von 127\.0\.0\.1 kann nicht bestätigt werden/);

    // Cancel (here: the dimmed layer) drops the attempt: nothing is trusted or connected.
    await page.getByTestId('trust-dialog-backdrop').click({ position: { x: 10, y: 10 } });
    await dialog.waitFor({ state: 'detached' });
    assert.equal(knownHostsHasServer(), false);
    assert.equal(await page.getByTestId('status-connected').textContent(), '0 verbunden');
    assert.equal(await page.getByTestId('tab').count(), 0);

    await hostRow('fixture').dblclick();
    await dialog.waitFor({ timeout: 20_000 });
    await page.getByTestId('trust-accept').click();
    const view = readyView();
    await view.waitFor({ timeout: 20_000 });
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 verbunden');
    await run(view, 'echo "de-$((2*21))"');
    await waitForLine(page, view, /^de-42$/);

    // A second host on the same (now known) server with a wrong password: no dialog, an error under its row.
    await createHostInEditor('wrong-password', 'not-the-password');
    await hostRow('wrong-password').dblclick();
    const error = hostRow('wrong-password').getByTestId('host-error');
    await error.waitFor({ timeout: 30_000 });
    assert.notEqual((await error.textContent()).trim(), '');
    assert.equal(await dialog.count(), 0);
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 verbunden');

    // A page loaded again finds the connection the back end still holds.
    await page.reload();
    await waitReady(page);
    await hostRow('fixture').getByTestId('host-connected-dot').waitFor();
    assert.equal(await page.getByTestId('status-connected').textContent(), '1 verbunden');
  });
});
