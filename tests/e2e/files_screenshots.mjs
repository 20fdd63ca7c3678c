#!/usr/bin/env node
// Screenshots of the file browser, the permission dialog and the editor at
// 1400 × 900 in the dark and the light theme, against the test SSH server:
//   node tests/e2e/files_screenshots.mjs [OUT_DIR]     (default /tmp/kelvor-files-shots)
// Needs root (the server runs as root). Not a test.

import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { connectHost, giveToUser, goTo, openSftp, remoteWorkDir, row } from './files_support.mjs';
import { TempDirs, openApp, waitReady } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const out = path.resolve(process.argv[2] ?? '/tmp/kelvor-files-shots');
await mkdir(out, { recursive: true });
const dirs = new TempDirs();
const sshd = await Sshd.start();
let app;
let work;
try {
  app = await openApp(dirs);
  const { page, home } = app;
  work = await remoteWorkDir(sshd, 'shots');
  await mkdir(`${work}/site/assets`, { recursive: true });
  await mkdir(`${work}/logs`);
  await writeFile(`${work}/site/index.html`, '<h1>hello</h1>\n');
  await writeFile(`${work}/deploy.sh`, '#!/bin/sh\nset -eu\nrsync -a site/ /var/www/\n');
  await writeFile(`${work}/backup-2026-12-01.tar.gz`, Buffer.alloc(734_003));
  await writeFile(`${work}/report.zip`, Buffer.alloc(48_211));
  await writeFile(`${work}/.env`, 'SECRET=hidden\n');
  await writeFile(
    `${work}/server.ts`,
    [
      "import { createServer } from 'node:http';",
      '',
      '// Answers every request with a greeting and the time.',
      'const port = Number(process.env.PORT ?? 8080);',
      '',
      'createServer((req, res) => {',
      "  res.writeHead(200, { 'content-type': 'text/plain' });",
      '  res.end(`hello ${req.url} at ${new Date().toISOString()}\\n`);',
      '}).listen(port, () => console.log(`listening on ${port}`));',
      '',
    ].join('\n'),
  );
  giveToUser(sshd, work);
  for (const n of ['Documents', 'Downloads', 'projects']) await mkdir(path.join(home, n));
  await writeFile(path.join(home, 'notes.md'), '# notes\n');
  await writeFile(path.join(home, 'photo.jpg'), Buffer.alloc(2_400_000));

  const { row: host } = await connectHost(page, sshd, 'web-1');
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => window.__kelvor.SetSetting('appTheme', t), theme);
    await page.evaluate((t) => window.__kelvor.SetSetting('editorTheme', t === 'dark' ? 'one-dark' : 'one-light'), theme);
    await page.reload();
    await waitReady(page);
    await page.getByTestId('host-row').filter({ hasText: 'web-1' }).dblclick();
    const sftp = await openSftp(page, host);
    await goTo(sftp, 'remote', work);
    await row(sftp, 'remote', 'deploy.sh').click();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: path.join(out, `${theme}-browser.png`) });

    await row(sftp, 'remote', 'backup-2026-12-01.tar.gz').click({ button: 'right' });
    await page.getByTestId('file-menu').waitFor();
    await page.screenshot({ path: path.join(out, `${theme}-browser-menu.png`) });
    await page.keyboard.press('Escape');

    await row(sftp, 'remote', 'site').click({ button: 'right' });
    await page.getByTestId('fm-chmod').click();
    await page.getByTestId('permissions').waitFor();
    await page.getByTestId('chmod-mode').fill('750');
    await page.getByTestId('permissions-recursive').check();
    await page.getByTestId('permissions-apply-to').selectOption('files');
    await page.screenshot({ path: path.join(out, `${theme}-chmod.png`) });
    await page.getByTestId('permissions-cancel').click();

    await row(sftp, 'remote', 'server.ts').click({ button: 'right' });
    await page.getByTestId('fm-edit').click();
    const ed = page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="editor-view"]');
    await ed.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('// edited\n');
    await page.screenshot({ path: path.join(out, `${theme}-editor.png`) });
    // Saved, so that the page can be left without the question.
    await page.keyboard.press('Control+s');
    await ed.getByTestId('editor-unsaved').waitFor({ state: 'detached' });
  }
  console.log(`screenshots in ${out}`);
} finally {
  await app?.close();
  if (work) await rm(work, { recursive: true, force: true });
  await sshd.stop();
  await dirs.cleanup();
}
