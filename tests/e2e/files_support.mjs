// Shared steps of the file browser and editor end-to-end tests: a host of the
// test SSH server connected from the page and its file browser opened, with a
// fresh remote work folder per test.

import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdir } from 'node:fs/promises';
import { waitReady } from './lib.mjs';

/** Saves a password host for the server, trusts its key, connects it from the list. */
export async function connectHost(page, sshd, name = 'files-host') {
  const id = await page.evaluate(
    (h) => window.__kelvor.SaveHost({ name: h.name, host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password }),
    { name, port: sshd.port, user: sshd.user, password: sshd.password },
  );
  // The first attempt meets the unknown key; trusting it lets the list connect.
  await page.evaluate((hostId) => window.__kelvor.call('Connect', hostId).then(() => 'connected', (e) => e.message), id);
  await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
  await page.evaluate(() => window.__kelvor.reload());
  await waitReady(page);
  const row = page.getByTestId('host-row').filter({ hasText: name });
  await row.dblclick();
  await page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"]').waitFor({ timeout: 20_000 });
  return { id, row };
}

/** Opens "Open SFTP" from the host's menu; resolves with the visible browser view. */
export async function openSftp(page, row) {
  await row.click({ button: 'right' });
  await page.getByTestId('hm-sftp').click();
  const view = page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="sftp-view"]');
  await view.locator('[data-testid="remote-pane"][data-path="/"]').waitFor();
  return view;
}

/** A folder on the server for one test (the server runs on this machine). */
export async function remoteWorkDir(sshd, tag) {
  const dir = `/home/${sshd.user}/kelvor-e2e-${tag}-${randomBytes(4).toString('hex')}`;
  await mkdir(dir, { recursive: true });
  giveToUser(sshd, dir);
  return dir;
}

/** Hands what the test made under path to the server's user, who works on it over SFTP. */
export function giveToUser(sshd, path) {
  execFileSync('chown', ['-R', `${sshd.user}:`, path]);
}

/** Lists a path in a pane by typing it into the pane's path field. */
export async function goTo(view, side, path) {
  const field = view.getByTestId(`${side}-path`);
  await field.fill(path);
  await field.press('Enter');
  await view.locator(`[data-testid="${side}-pane"][data-path="${path}"]`).waitFor();
  await view.getByTestId(`${side}-loading`).waitFor({ state: 'detached' });
}

/** The row of an entry in a pane. */
export const row = (view, side, name) => view.locator(`[data-testid="${side}-row"][data-name="${name}"]`);

/** The names a pane shows, in order. */
export const names = (view, side) => view.getByTestId(`${side}-row`).evaluateAll((rows) => rows.map((r) => r.dataset.name));
