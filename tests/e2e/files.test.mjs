// The file browser against the real back end and the test SSH server (which
// runs on this machine, so every remote effect is checked on the disk):
// transfers of files and folders with checksums, cancel, the permission
// dialog, archives, rename and delete on both sides, the path field and the
// hidden-files toggle. A fresh back end and data folder per test.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/files.test.mjs

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { mkdir, rm, truncate, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { goTo, connectHost, giveToUser, names, openSftp, remoteWorkDir, row } from './files_support.mjs';
import { TempDirs, openApp, until } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;
const sha = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const modeOf = (p) => statSync(p).mode & 0o7777;

describe('file browser against the test SSH server', { timeout: 300_000, skip: needsRoot }, () => {
  let sshd;
  let dirs;
  let app;
  let page;
  let view;
  let work;
  let localDir;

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
    work = await remoteWorkDir(sshd, 'files');
    localDir = path.join(app.home, 'local');
    await mkdir(localDir);
    const { row: host } = await connectHost(page, sshd);
    view = await openSftp(page, host);
    await view.locator(`[data-testid="local-pane"][data-path="${app.home}"]`).waitFor();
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

  const banner = () => view.getByTestId('transfer-banner');
  const message = () => page.getByTestId('message-text');

  it('uploads and downloads a file with identical bytes; the banner goes away after', async () => {
    const data = randomBytes(3 * 1024 * 1024 + 17);
    await writeFile(path.join(localDir, 'blob.bin'), data);
    await goTo(view, 'local', localDir);
    await goTo(view, 'remote', work);
    assert.equal(await view.getByTestId('upload-button').isDisabled(), true);
    await row(view, 'local', 'blob.bin').click();
    await view.getByTestId('upload-button').click();
    await row(view, 'remote', 'blob.bin').waitFor();
    await banner().waitFor({ state: 'detached' });
    assert.equal(sha(`${work}/blob.bin`), sha(path.join(localDir, 'blob.bin')));
    assert.match(await row(view, 'remote', 'blob.bin').textContent(), /3\.0 MB/);

    // Download to another folder under a new name of the server's file.
    execFileSync('cp', [`${work}/blob.bin`, `${work}/copy.bin`]);
    await view.getByTestId('remote-refresh').click();
    await row(view, 'remote', 'copy.bin').click();
    await view.getByTestId('download-button').click();
    await row(view, 'local', 'copy.bin').waitFor();
    assert.equal(sha(path.join(localDir, 'copy.bin')), sha(`${work}/copy.bin`));
    assert.equal(await view.getByTestId('upload-button').isDisabled(), true, 'the listing cleared the selection');

    // A failure shows the blocking message and the list is read again.
    execFileSync('chmod', ['000', `${work}/copy.bin`]);
    await row(view, 'remote', 'copy.bin').click({ button: 'right' });
    await page.getByTestId('fm-download').click();
    await until(async () => (await message().isVisible()) && (await message().textContent()));
    assert.match(await message().textContent(), /^Download failed: open remote file: /);
    await page.getByTestId('message-ok').click();
  });

  it('moves folders both ways: upload by the menu, download by dragging to the other pane', async () => {
    const tree = path.join(localDir, 'site');
    await mkdir(path.join(tree, 'img/empty'), { recursive: true });
    await writeFile(path.join(tree, 'index.html'), '<h1>hi</h1>\n');
    await writeFile(path.join(tree, 'img/logo.png'), randomBytes(200_000));
    await goTo(view, 'local', localDir);
    await goTo(view, 'remote', work);
    await row(view, 'local', 'site').click({ button: 'right' });
    await page.getByTestId('fm-upload').click();
    await row(view, 'remote', 'site').waitFor();
    await banner().waitFor({ state: 'detached' });
    assert.equal(readFileSync(`${work}/site/index.html`, 'utf8'), '<h1>hi</h1>\n');
    assert.equal(sha(`${work}/site/img/logo.png`), sha(path.join(tree, 'img/logo.png')));
    assert.ok(statSync(`${work}/site/img/empty`).isDirectory());

    // Back again under another name, by drag and drop.
    execFileSync('mv', [`${work}/site`, `${work}/site2`]);
    await view.getByTestId('remote-refresh').click();
    await row(view, 'remote', 'site2').dragTo(view.getByTestId('local-list'));
    await row(view, 'local', 'site2').waitFor();
    await banner().waitFor({ state: 'detached' });
    assert.equal(sha(path.join(localDir, 'site2/img/logo.png')), sha(path.join(tree, 'img/logo.png')));
    assert.ok(statSync(path.join(localDir, 'site2/img/empty')).isDirectory());
  });

  it('several selected files go in one transfer that counts them', async () => {
    for (const n of ['a', 'b', 'c']) await writeFile(path.join(localDir, `${n}.txt`), n.repeat(1000));
    await goTo(view, 'local', localDir);
    await goTo(view, 'remote', work);
    await row(view, 'local', 'a.txt').click();
    await row(view, 'local', 'c.txt').click({ modifiers: ['Shift'] });
    await view.getByTestId('upload-button').click();
    await until(async () => (await names(view, 'remote')).length === 3);
    for (const n of ['a', 'b', 'c']) assert.equal(readFileSync(`${work}/${n}.txt`, 'utf8'), n.repeat(1000));
  });

  it('cancel on the banner stops a download and leaves no partial file', async () => {
    await writeFile(`${work}/huge.bin`, '');
    await truncate(`${work}/huge.bin`, 4 * 1024 ** 3);
    giveToUser(sshd, work);
    await goTo(view, 'local', localDir);
    await goTo(view, 'remote', work);
    await row(view, 'remote', 'huge.bin').click();
    await view.getByTestId('download-button').click();
    await banner().waitFor();
    await until(async () => Number((await view.getByTestId('transfer-percent').textContent()).replace('%', '')) >= 1, 30_000);
    await view.getByTestId('transfer-cancel').click();
    await banner().waitFor({ state: 'detached', timeout: 10_000 });
    await page.getByTestId('notification').filter({ hasText: 'Transfer cancelled' }).waitFor();
    assert.deepEqual(readdirSync(localDir), [], 'neither the file nor a temporary one is left');
    assert.equal(await message().count(), 0, 'a cancel is no failure');
  });

  it('chmod through the dialog, checked with stat on the server', async () => {
    await mkdir(`${work}/d/sub`, { recursive: true });
    await writeFile(`${work}/d/f.txt`, 'x');
    await writeFile(`${work}/script.sh`, 'echo');
    giveToUser(sshd, work);
    await goTo(view, 'remote', work);
    await row(view, 'remote', 'script.sh').click({ button: 'right' });
    await page.getByTestId('fm-chmod').click();
    const dialog = page.getByTestId('permissions');
    await dialog.waitFor();
    assert.equal(await page.getByTestId('permissions-recursive').count(), 0, 'files have no recursion');
    await page.getByTestId('chmod-mode').fill('0855');
    assert.equal(await page.getByTestId('chmod-preview').textContent(), '?????????');
    await page.getByTestId('chmod-mode-error').waitFor();
    assert.equal(await page.getByTestId('permissions-apply').isDisabled(), true);
    await page.getByTestId('chmod-mode').fill('4750');
    assert.equal(await page.getByTestId('chmod-preview').textContent(), 'rwxr-x---');
    await page.getByTestId('permissions-apply').click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(modeOf(`${work}/script.sh`), 0o4750);
    await until(async () => (await row(view, 'remote', 'script.sh').textContent()).includes('urwxr-x---'));

    // A folder, recursively, directories only.
    await row(view, 'remote', 'd').click({ button: 'right' });
    await page.getByTestId('fm-chmod').click();
    await page.getByTestId('chmod-mode').fill('700');
    await page.getByTestId('permissions-recursive').check();
    await page.getByText('This will affect ALL nested contents recursively.').waitFor();
    await page.getByTestId('permissions-apply-to').selectOption('dirs');
    assert.equal(await page.getByTestId('permissions-summary').textContent(), 'chmod 700 all directories under d');
    await page.getByTestId('permissions-apply').click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(modeOf(`${work}/d`), 0o700);
    assert.equal(modeOf(`${work}/d/sub`), 0o700);
    assert.equal(modeOf(`${work}/d/f.txt`), 0o644);
  });

  it('extracts .tar.gz and .zip archives into the chosen folder', async () => {
    await mkdir(`${work}/src/inner`, { recursive: true });
    await writeFile(`${work}/src/inner/a.txt`, 'from the archive\n');
    execFileSync('tar', ['-czf', `${work}/pack.tar.gz`, '-C', `${work}/src`, 'inner']);
    execFileSync('zip', ['-qr', `${work}/pack.zip`, 'inner'], { cwd: `${work}/src` });
    giveToUser(sshd, work);
    await goTo(view, 'remote', work);
    for (const [archive, dest] of [
      ['pack.tar.gz', `${work}/out-tar`],
      ['pack.zip', `${work}/out-zip`],
    ]) {
      if (archive.endsWith('.tar.gz')) await mkdir(dest); // tar needs its folder to exist
      giveToUser(sshd, work);
      await row(view, 'remote', archive).click({ button: 'right' });
      await page.getByTestId('fm-extract').click();
      assert.equal(await page.getByTestId('extract-dest').inputValue(), work);
      await page.getByTestId('extract-dest').fill(dest);
      await page.getByTestId('extract-dest').press('Enter');
      await until(() => existsSync(`${dest}/inner/a.txt`));
      assert.equal(readFileSync(`${dest}/inner/a.txt`, 'utf8'), 'from the archive\n');
    }
    // A folder has no Extract…; a failed command shows in place of the list with Dismiss.
    await row(view, 'remote', 'src').click({ button: 'right' });
    assert.equal(await page.getByTestId('fm-extract').count(), 0);
    await page.keyboard.press('Escape');
    await writeFile(`${work}/broken.zip`, 'not a zip');
    giveToUser(sshd, work);
    await view.getByTestId('remote-refresh').click();
    await row(view, 'remote', 'broken.zip').click({ button: 'right' });
    await page.getByTestId('fm-extract').click();
    await page.getByTestId('extract-ok').click();
    await view.getByTestId('operation-error').waitFor();
    assert.match(await view.getByTestId('operation-error').textContent(), /command failed: /);
    await view.getByTestId('operation-dismiss').click();
    await row(view, 'remote', 'broken.zip').waitFor();
  });

  it('renames and deletes on both sides; a full remote folder is deleted after naming its count', async () => {
    await writeFile(path.join(localDir, 'old.txt'), 'local');
    await writeFile(path.join(localDir, 'other.txt'), 'keep me');
    await mkdir(`${work}/tree/deeper`, { recursive: true });
    await writeFile(`${work}/tree/deeper/x`, 'x');
    await writeFile(`${work}/r.txt`, 'remote');
    giveToUser(sshd, work);
    await goTo(view, 'local', localDir);
    await goTo(view, 'remote', work);

    // Local: rename, a rename onto an existing name is refused, delete.
    await row(view, 'local', 'old.txt').click({ button: 'right' });
    await page.getByTestId('fm-rename').click();
    assert.equal(await page.getByTestId('rename-input').inputValue(), 'old.txt');
    await page.getByTestId('rename-input').fill('   ');
    assert.equal(await page.getByTestId('rename-ok').isDisabled(), true, 'a blank name keeps the prompt');
    await page.getByTestId('rename-input').fill('  new.txt ');
    await page.getByTestId('rename-ok').click();
    await row(view, 'local', 'new.txt').waitFor();
    assert.equal(readFileSync(path.join(localDir, 'new.txt'), 'utf8'), 'local');
    await row(view, 'local', 'new.txt').click({ button: 'right' });
    await page.getByTestId('fm-rename').click();
    await page.getByTestId('rename-input').fill('other.txt');
    await page.getByTestId('rename-ok').click();
    await until(async () => (await message().isVisible()) && (await message().textContent()));
    assert.match(await message().textContent(), /^Rename failed: rename .* File exists$/);
    await page.getByTestId('message-ok').click();
    assert.equal(readFileSync(path.join(localDir, 'other.txt'), 'utf8'), 'keep me');
    await row(view, 'local', 'new.txt').click({ button: 'right' });
    await page.getByTestId('fm-delete').click();
    assert.equal(await page.getByTestId('delete-confirm').getByRole('heading').textContent(), 'Delete "new.txt"?');
    await page.getByTestId('delete-confirm-ok').click();
    await row(view, 'local', 'new.txt').waitFor({ state: 'detached' });
    assert.equal(existsSync(path.join(localDir, 'new.txt')), false);

    // Remote: rename, then the folder with its content.
    await row(view, 'remote', 'r.txt').click({ button: 'right' });
    await page.getByTestId('fm-rename').click();
    await page.getByTestId('rename-input').fill('s.txt');
    await page.getByTestId('rename-input').press('Enter');
    await row(view, 'remote', 's.txt').waitFor();
    assert.equal(readFileSync(`${work}/s.txt`, 'utf8'), 'remote');
    await row(view, 'remote', 'tree').click({ button: 'right' });
    await page.getByTestId('fm-delete').click();
    await page.getByTestId('delete-confirm').getByText('2 entries inside will be deleted too.').waitFor();
    await page.getByTestId('delete-confirm-ok').click();
    await row(view, 'remote', 'tree').waitFor({ state: 'detached' });
    assert.equal(existsSync(`${work}/tree`), false);
  });

  it('new folder and new file; the path field, Up, sorting and the hidden-files toggle', async () => {
    await writeFile(`${work}/.hidden`, 'h');
    await writeFile(`${work}/big`, randomBytes(5000));
    giveToUser(sshd, work);
    await goTo(view, 'remote', work);
    assert.deepEqual(await names(view, 'remote'), ['big']);
    await view.getByTestId('new-folder-button').click();
    await page.getByTestId('new-folder-input').fill('made');
    await page.getByTestId('new-folder-ok').click();
    await row(view, 'remote', 'made').waitFor();
    await view.getByTestId('new-file-button').click();
    await page.getByTestId('new-file-input').fill('empty.txt');
    await page.getByTestId('new-file-input').press('Enter');
    await row(view, 'remote', 'empty.txt').waitFor();
    assert.equal(statSync(`${work}/empty.txt`).size, 0);
    assert.deepEqual(await names(view, 'remote'), ['made', 'big', 'empty.txt']);
    await view.getByTestId('remote-sort-size').click();
    assert.deepEqual(await names(view, 'remote'), ['made', 'empty.txt', 'big']);
    await view.getByTestId('remote-sort-size').click();
    assert.equal(await view.getByTestId('remote-sort-size').textContent(), 'Size ↓');
    assert.deepEqual(await names(view, 'remote'), ['made', 'big', 'empty.txt']);

    await view.getByTestId('hidden-toggle').click();
    await row(view, 'remote', '.hidden').waitFor();
    assert.equal(await page.evaluate(() => window.__kelvor.GetSetting('sftpShowHidden')), 'true');

    await view.getByTestId('remote-up').click();
    await view.locator(`[data-testid="remote-pane"][data-path="${path.dirname(work)}"]`).waitFor();
    await goTo(view, 'remote', '/');
    await row(view, 'remote', 'etc').dblclick();
    await view.locator('[data-testid="remote-pane"][data-path="//etc"]').waitFor();
    await view.getByTestId('remote-up').click();
    await view.locator('[data-testid="remote-pane"][data-path="/"]').waitFor();
    await view.getByTestId('remote-path').fill(`${work}/nope`);
    await view.getByTestId('remote-path').press('Enter');
    await view.getByTestId('remote-error').waitFor();
    assert.match(await view.getByTestId('remote-error').textContent(), /^listdir /);
  });
});
