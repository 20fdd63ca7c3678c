#!/usr/bin/env node
// Screenshots of the page against the real back end, for looking at the UI:
//   node tests/e2e/screenshots.mjs [OUT_DIR]     (default /tmp/kelvor-shots)
// Welcome view, host list with groups, host editor and a context menu, in the
// dark and the light theme, at 1400 × 900, and a local terminal when the
// back end has one. Run as root, also the trust dialog of the throw-away
// OpenSSH server (sshd.mjs) and a terminal connected to it showing
// `ls --color=always /etc` and then `top`. Not a test.

import { mkdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { Backend, TempDirs, backendBin, launchBrowser, startDistProxy, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

// The terminal of the tab on screen: the one just opened, not one the page
// restored behind it.
const shownTerminal = (page) => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');

const out = path.resolve(process.argv[2] ?? '/tmp/kelvor-shots');
await mkdir(out, { recursive: true });
const dirs = new TempDirs();
const home = await dirs.make('home');
const backend = Backend.start({ bin: backendBin(), home, configHome: await dirs.make('config') });
let context;
let proxy;
let sshd;
try {
  if (process.getuid?.() === 0) sshd = await Sshd.start();
  else console.log('not root: no screenshots with the test SSH server');
  proxy = await startDistProxy(await backend.address());
  ({ context } = await launchBrowser(await dirs.make('profile')));
  const page = context.pages()[0];
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(proxy.url);
  await waitReady(page);

  const hosts = [
    { name: 'api-gateway', host: '10.0.1.12', username: 'deploy', group: 'Production', color: 'green' },
    { name: 'db-primary', host: '10.0.1.30', username: 'postgres', group: 'Production', color: 'blue' },
    { name: 'db-replica', host: '10.0.1.31', username: 'postgres', group: 'Production', locked: true },
    { name: 'staging-web', host: 'staging.example.test', username: 'ubuntu', group: 'Staging', color: 'yellow' },
    { name: 'ci-runner', host: '192.168.4.20', username: 'ci', group: 'Build', color: 'purple' },
    { name: 'raspberry', host: 'pi.local', username: 'pi', color: 'red' },
  ];
  for (const h of hosts) await page.evaluate((c) => window.__kelvor.SaveHost({ port: 22, auth_type: 'password', ...c }), h);
  const fixtureId = sshd
    ? await page.evaluate(
        (h) => window.__kelvor.SaveHost({ name: 'test-server', host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password, color: 'green' }),
        { port: sshd.port, user: sshd.user, password: sshd.password },
      )
    : null;
  // Each pass opens its own tabs: none restored from the last (a restored
  // terminal would dial the test server again before its key is forgotten).
  await page.evaluate(() => window.__kelvor.SetSetting('restoreTabsOnStart', 'false'));
  await page.evaluate(() => window.__kelvor.reload());
  await waitReady(page);

  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => window.__kelvor.SetSetting('appTheme', t), theme);
    await page.reload();
    await waitReady(page);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: path.join(out, `${theme}-welcome.png`) });

    await page.getByTestId('expand-all').click();
    await page.screenshot({ path: path.join(out, `${theme}-hosts.png`) });

    await page.getByTestId('host-row').filter({ hasText: 'api-gateway' }).click({ button: 'right' });
    await page.getByTestId('host-menu').waitFor();
    await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid="host-menu"]')).visibility === 'visible');
    await page.screenshot({ path: path.join(out, `${theme}-context-menu.png`) });
    await page.keyboard.press('Escape');

    await page.getByTestId('new-host').click();
    await page.getByTestId('host-form').waitFor();
    await page.getByTestId('hf-name').fill('web-01');
    await page.getByTestId('hf-host').fill('203.0.113.7');
    await page.getByTestId('hf-username').fill('admin');
    await page.getByTestId('hf-group').fill('Production');
    await page.getByTestId('hf-color-blue').click();
    await page.screenshot({ path: path.join(out, `${theme}-host-editor.png`) });
    await page.getByTestId('hf-cancel').click();

    // A terminal on the built-in local host, when the back end has terminals.
    const local = page.locator('[data-testid="host-row"][data-auth-type="local"]');
    await local.dblclick();
    const view = shownTerminal(page);
    const opened = await view.waitFor({ timeout: 10_000 }).then(() => true, () => false);
    if (opened) {
      await view.click();
      await page.keyboard.type('printf "\\e[32mKelvorSSH\\e[0m terminal — %s\\n" "$(uname -sr)"; ls -la /\n');
      await page.waitForFunction((el) => el.querySelector('.xterm-rows')?.textContent.includes('terminal —'), await view.elementHandle());
      await page.screenshot({ path: path.join(out, `${theme}-terminal.png`) });
    }
    await page.evaluate(() => window.__kelvor.call('Disconnect', document.querySelector('[data-auth-type="local"]').dataset.hostId).catch(() => {}));

    if (sshd) {
      // The key is unknown again for each theme: the trust dialog, then the terminal.
      await rm(path.join(home, '.kelvssh/known_hosts'), { force: true });
      await page.reload();
      await waitReady(page);
      await page.locator(`[data-testid="host-row"][data-host-id="${fixtureId}"]`).dblclick();
      await page.getByTestId('trust-dialog').waitFor({ timeout: 20_000 });
      await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
      await page.screenshot({ path: path.join(out, `${theme}-trust-dialog.png`) });
      await page.getByTestId('trust-accept').click();
      await page.getByTestId('trust-dialog').waitFor({ state: 'detached' });
      const term = shownTerminal(page);
      await term.waitFor({ timeout: 20_000 });
      await term.click();
      const shown = await term.elementHandle();
      // The shell discards what is typed before its prompt (it sets the terminal up with a flush).
      await page.waitForFunction((el) => /\$\s*$/.test(el.querySelector('.xterm-rows')?.textContent.replace(/\u00a0/g, ' ') ?? ''), shown);
      await page.keyboard.type('ls --color=always /etc\n');
      await page.waitForFunction((el) => el.querySelector('.xterm-rows')?.textContent.includes('passwd'), shown);
      await page.screenshot({ path: path.join(out, `${theme}-ssh-ls.png`) });
      await page.keyboard.type('top\n');
      await page.waitForFunction((el) => /load average/.test(el.querySelector('.xterm-rows')?.textContent ?? ''), shown);
      await page.waitForFunction(
        (el) => /PID\s+USER/.test(el.querySelector('.xterm-rows')?.textContent.replace(/\u00a0/g, ' ') ?? ''),
        shown,
      );
      await page.screenshot({ path: path.join(out, `${theme}-ssh-top.png`) });
      await page.keyboard.type('q');
      await page.evaluate((id) => window.__kelvor.call('Disconnect', id).catch(() => {}), fixtureId);
    }
  }
  console.log(`screenshots in ${out}`);
} finally {
  await context?.close();
  await proxy?.close();
  await backend.stop();
  await sshd?.stop();
  await dirs.cleanup();
}
