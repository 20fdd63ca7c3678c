// The remote editor against the real back end and the test SSH server, in
// the built page: edit and Ctrl+S give the exact bytes on the server (two
// tabs at once), the Emacs bindings survive the production build, the
// too-large and not-UTF-8 views, and a question before a dirty tab closes.
//
// Needs root (the server runs as root). Run from frontend/ after a build:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/editor.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { rm, writeFile } from 'node:fs/promises';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { connectHost, giveToUser, goTo, openSftp, remoteWorkDir, row } from './files_support.mjs';
import { TempDirs, openApp, until, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

describe('remote editor against the test SSH server', { timeout: 300_000, skip: needsRoot }, () => {
  let sshd;
  let dirs;
  let app;
  let page;
  let work;
  let host;

  before(async () => {
    sshd = await Sshd.start();
  });

  after(async () => {
    await sshd?.stop();
  });

  beforeEach(async () => {
    dirs = new TempDirs();
    app = await openApp(dirs);
    page = app.page;
    work = await remoteWorkDir(sshd, 'editor');
  });

  afterEach(async () => {
    try {
      assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      await rm(work, { recursive: true, force: true });
      await dirs.cleanup();
    }
  });

  const shownEditor = () => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="editor-view"]');
  const tabFor = (title) => page.getByTestId('tab').filter({ hasText: title });

  /** Writes the files, connects, opens the browser on the work folder and each file in an editor tab. */
  async function openFiles(files, open = Object.keys(files)) {
    for (const [name, content] of Object.entries(files)) await writeFile(`${work}/${name}`, content);
    giveToUser(sshd, work);
    ({ row: host } = await connectHost(page, sshd));
    const sftp = await openSftp(page, host);
    await goTo(sftp, 'remote', work);
    const editors = [];
    for (const name of open) {
      await tabFor(`SFTP — files-host`).click();
      await row(sftp, 'remote', name).click({ button: 'right' });
      await page.getByTestId('fm-edit').click();
      const ed = shownEditor();
      await ed.waitFor();
      editors.push({ name, tab: tabFor(name) });
    }
    return { sftp, editors };
  }

  async function typeAtEnd(text) {
    const ed = shownEditor();
    await ed.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(text);
  }

  it('edits, marks the tab, and Ctrl+S writes the exact bytes; one Ctrl+S saves every dirty tab', async () => {
    const first = 'server {\n  listen 80;\n}\n';
    const second = '# notes\n';
    const { editors } = await openFiles({ 'site.conf': first, 'NOTES.MD': second });
    const [conf, notes] = editors;
    // The last opened is in front: the Markdown file.
    await shownEditor().locator('[data-testid="editor-widget"] .cm-content').waitFor();
    assert.equal(await shownEditor().getByTestId('editor-save').isDisabled(), true, 'nothing to save yet');
    await typeAtEnd('grüße ✓\n');
    await shownEditor().getByTestId('editor-unsaved').waitFor();
    assert.equal(await shownEditor().getByTestId('editor-unsaved').textContent(), '● Unsaved');
    await notes.tab.locator('.dirty').waitFor();

    await conf.tab.click();
    await typeAtEnd('# end');
    await conf.tab.locator('.dirty').waitFor();
    await page.keyboard.press('Control+s');
    await until(() => readFileSync(`${work}/site.conf`, 'utf8') === `${first}# end` && readFileSync(`${work}/NOTES.MD`, 'utf8') === `${second}grüße ✓\n`);
    await conf.tab.locator('.dirty').waitFor({ state: 'detached' });
    await notes.tab.locator('.dirty').waitFor({ state: 'detached' });
    assert.equal(await shownEditor().getByTestId('editor-unsaved').count(), 0);
    assert.deepEqual(readFileSync(`${work}/NOTES.MD`), Buffer.from(`${second}grüße ✓\n`, 'utf8'));
  });

  it('Emacs Ctrl+E goes to the end of the line in the built page', async () => {
    await page.evaluate(() => window.__kelvor.SetSetting('editorKeymap', 'emacs'));
    await page.reload();
    await waitReady(page);
    await openFiles({ 'keys.txt': 'alpha\nbeta\n' });
    const ed = shownEditor();
    await ed.locator('.cm-content').click();
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+e');
    await page.keyboard.type('!');
    // Next line keeps the column as far as the line allows, then one back.
    await page.keyboard.press('Control+n');
    await page.keyboard.press('Control+b');
    await page.keyboard.type('>');
    await ed.getByTestId('editor-save').click();
    await until(() => readFileSync(`${work}/keys.txt`, 'utf8') === 'alpha!\nbet>a\n');
  });

  it('shows the too-large view at one byte over 1 MiB, opens exactly 1 MiB, and refuses bytes that are not UTF-8', async () => {
    const MiB = 1024 * 1024;
    await writeFile(`${work}/exact.txt`, 'x'.repeat(MiB));
    await writeFile(`${work}/over.txt`, 'x'.repeat(MiB + 1));
    await writeFile(`${work}/latin1.txt`, Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]));
    const { editors } = await openFiles({}, ['exact.txt', 'over.txt', 'latin1.txt']);
    const ed = shownEditor();
    await ed.getByTestId('editor-error').waitFor();
    assert.equal(await ed.getByTestId('editor-error').textContent().then((t) => t.trim()), 'file is not valid UTF-8 text');
    assert.equal(await ed.getByTestId('editor-save').isDisabled(), true);
    assert.equal(await ed.locator('.cm-content').count(), 0, 'nothing that could write it back');

    await editors[1].tab.click();
    await shownEditor().getByTestId('editor-too-large').waitFor();
    assert.match(await shownEditor().getByTestId('editor-too-large').textContent(), /File too large to edit\s*Files over 1 MB cannot be opened in the editor\./);

    await editors[0].tab.click();
    await shownEditor().locator('.cm-content').waitFor();
    assert.deepEqual(readFileSync(`${work}/latin1.txt`), Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]));
  });

  it('closing a dirty tab asks first; Cancel keeps it, Discard closes it unsaved', async () => {
    const { editors } = await openFiles({ 'app.py': 'print(1)\n' });
    await typeAtEnd('print(2)\n');
    await editors[0].tab.locator('.dirty').waitFor();
    await editors[0].tab.getByTestId('tab-close').click();
    const ask = page.getByTestId('discard-confirm');
    await ask.waitFor();
    assert.equal(await ask.getByRole('heading').textContent(), 'Discard unsaved changes to app.py?');
    await page.getByTestId('discard-confirm-cancel').click();
    await ask.waitFor({ state: 'detached' });
    assert.equal(await editors[0].tab.count(), 1);
    assert.equal(await shownEditor().getByTestId('editor-unsaved').count(), 1, 'the edits are still there');

    // The tab menu's Close asks the same.
    await editors[0].tab.click({ button: 'right' });
    await page.getByTestId('tm-close').click();
    await ask.waitFor();
    assert.equal(await page.getByTestId('discard-confirm-ok').textContent().then((t) => t.trim()), 'Discard');
    await page.getByTestId('discard-confirm-ok').click();
    await editors[0].tab.waitFor({ state: 'detached' });
    assert.equal(readFileSync(`${work}/app.py`, 'utf8'), 'print(1)\n');
  });
});
