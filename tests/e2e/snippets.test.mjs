// The shortcodes tab against the real back end and a real OpenSSH server: a
// snippet added in the panel ("##" keeps one "#"), the required-field and
// duplicate-trigger errors under the row, edit in place and delete; the
// snippet typed as "#trigger" + Enter in a terminal and run; export and
// import of the snippets through the in-page file dialogs.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/snippets.test.mjs

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, saveTrustedHost } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

describe('shortcodes panel against the test SSH server', { timeout: 240_000, skip: needsRoot }, () => {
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

  const view = () => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="snippets-view"]');

  async function openShortcodes() {
    await page.getByTestId('nav-shortcodes').click();
    await view().waitFor();
    await view().getByRole('heading', { name: 'Shortcodes' }).waitFor();
  }

  async function addRow({ trigger, description = '', command }) {
    const v = view();
    await v.getByTestId('snippet-add-trigger').fill(trigger);
    await v.getByTestId('snippet-add-description').fill(description);
    await v.getByTestId('snippet-add-command').fill(command);
    await v.getByTestId('snippet-add').click();
  }

  it('adds, checks, edits and deletes in the panel, and the snippet runs from a terminal', async () => {
    await openShortcodes();
    const v = view();
    await v.getByText('No shortcodes yet.').waitFor();

    await addRow({ trigger: '  ', command: 'ls' });
    assert.equal(await v.getByTestId('snippet-add-error').textContent(), 'Trigger is required');
    await addRow({ trigger: 'kvrun', command: '   ' });
    assert.equal(await v.getByTestId('snippet-add-error').textContent(), 'Command is required');

    await addRow({ trigger: ' #kvrun ', description: 'Says hello', command: 'echo "shortcode-$((6*7))"' });
    const rows = v.getByTestId('snippet-row');
    await rows.first().waitFor();
    assert.equal(await v.getByTestId('snippet-add-trigger').inputValue(), '');
    await addRow({ trigger: '##kvrun', command: 'echo other' });
    await v.getByText('#kvrun', { exact: true }).first().waitFor();
    assert.deepEqual(await rows.getByTestId('snippet-trigger').allTextContents(), ['##kvrun', '#kvrun']);

    // The store refuses a second "#kvrun"; its text shows under the add row, the fields stay.
    await addRow({ trigger: '##kvrun', command: 'echo third' });
    assert.match(await v.getByTestId('snippet-add-error').textContent(), /^save snippet: .*UNIQUE/);
    assert.equal(await v.getByTestId('snippet-add-command').inputValue(), 'echo third');

    // Edit in place: the same trigger as another row fails under the edit row; Cancel keeps it.
    const second = rows.filter({ hasText: 'echo other' });
    await second.hover();
    await second.getByTestId('snippet-edit').click();
    const edit = v.getByTestId('snippet-edit-row');
    await edit.getByTestId('snippet-edit-trigger').fill('kvrun');
    await edit.getByTestId('snippet-save').click();
    assert.match(await v.getByTestId('snippet-edit-error').textContent(), /^save snippet: .*UNIQUE/);
    await edit.getByTestId('snippet-edit-trigger').fill('kvother');
    await edit.getByTestId('snippet-edit-command').fill('echo edited');
    await edit.getByTestId('snippet-save').click();
    await edit.waitFor({ state: 'detached' });
    assert.deepEqual(await rows.getByTestId('snippet-trigger').allTextContents(), ['#kvother', '#kvrun']);
    const stored = await page.evaluate(() => window.__kelvor.ListSnippets());
    assert.equal(stored.length, 2);

    // Delete at once.
    const other = rows.filter({ hasText: 'echo edited' });
    await other.hover();
    await other.getByRole('button', { name: 'Delete shortcode' }).click();
    await other.waitFor({ state: 'detached' });

    // The snippet typed in a terminal of the server.
    const id = await saveTrustedHost(page, sshd, 'snip-host');
    await page.getByTestId('host-row').filter({ hasText: 'snip-host' }).dblclick();
    const term = page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="terminal-view"][data-ready="1"]');
    await term.waitFor({ timeout: 20_000 });
    await term.click();
    await page.keyboard.type('#kvrun');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="tab-body"][data-visible="1"] .xterm-rows > div')].some((r) => r.textContent.replace(/\u00a0/g, ' ').trim() === 'shortcode-42'),
      null,
      { timeout: 20_000 },
    );
  });

  it('exports the snippets to a file and imports them, skipping triggers that exist', async () => {
    await page.evaluate(async () => {
      await window.__kelvor.SaveSnippet({ trigger: 'up', command: 'uptime', description: 'load' });
      await window.__kelvor.SaveSnippet({ trigger: 'df', command: 'df -h', description: '' });
    });
    await openShortcodes();
    const v = view();
    await v.getByTestId('snippet-row').nth(1).waitFor();

    // The in-page save dialog of the browser mode: a path typed in.
    const file = path.join(app.home, 'my-snippets.json');
    const chooser = page.getByTestId('path-dialog');
    /** Goes to a folder in the in-page chooser. */
    const goTo = async (dir) => {
      await page.getByTestId('chooser-location').fill(dir);
      await page.getByTestId('chooser-location').press('Enter');
      await page.waitForFunction((d) => document.querySelector('[data-testid="chooser-location"]')?.value === d, dir);
    };
    await v.getByTestId('snippets-export').click();
    await chooser.waitFor();
    assert.equal(await chooser.getByRole('heading').textContent(), 'Export Shortcodes');
    await goTo(app.home);
    assert.equal(await page.getByTestId('dialog-path').inputValue(), 'kelvssh-snippets.json');
    await page.getByTestId('dialog-path').fill('my-snippets.json');
    await page.getByTestId('dialog-ok').click();
    await chooser.waitFor({ state: 'detached' });
    await page.getByTestId('notification').filter({ hasText: 'Exported 2 shortcodes.' }).waitFor();
    const doc = JSON.parse(readFileSync(file, 'utf8'));
    assert.deepEqual(
      doc.snippets.map((s) => s.trigger),
      ['df', 'up'],
    );

    // A file with one new trigger and one that exists.
    const incoming = path.join(app.home, 'incoming.json');
    writeFileSync(incoming, JSON.stringify({ kind: 'kelvssh-snippets', version: 1, snippets: [{ trigger: 'up', command: 'w' }, { trigger: 'mem', command: 'free -m' }] }));
    await v.getByTestId('snippets-import').click();
    await chooser.waitFor();
    await goTo(app.home);
    await page.locator('[data-testid="chooser-entry"][data-name="incoming.json"]').click();
    await page.getByTestId('dialog-ok').click();
    await chooser.waitFor({ state: 'detached' });
    await page.getByTestId('notification').filter({ hasText: 'Imported 1 shortcode. Skipped 1 that already exists.' }).waitFor();
    await v.getByTestId('snippet-row').nth(2).waitFor();
    assert.deepEqual(await v.getByTestId('snippet-trigger').allTextContents(), ['#df', '#mem', '#up']);
    assert.equal(await v.getByTestId('snippet-row').filter({ hasText: '#up' }).getByTestId('snippet-command').textContent(), 'uptime');
  });
});
