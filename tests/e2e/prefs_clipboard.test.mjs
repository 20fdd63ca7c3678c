// The clipboard preferences in a local terminal against the real back end:
// copy on select puts the selected word on the clipboard, and a paste of
// several lines waits for the confirmation (cancel types nothing, Paste
// sends the lines).

import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it } from 'node:test';
import { TempDirs, openApp, until, waitReady } from './lib.mjs';

describe('terminal clipboard preferences', { timeout: 120_000 }, () => {
  let dirs;
  let app;
  let page;

  beforeEach(async () => {
    dirs = new TempDirs();
    app = await openApp(dirs);
    page = app.page;
    await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: app.site.origin });
    await page.evaluate(() => window.__kelvor.SetSetting('copyOnSelect', 'true'));
    await page.reload();
    await waitReady(page);
    const local = await page.evaluate(() => window.__kelvor.ListHosts().then((l) => l.find((h) => h.auth_type === 'local')));
    await page.locator(`[data-testid="host-row"][data-host-id="${local.id}"]`).dblclick();
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor({ timeout: 20_000 });
  });

  afterEach(async () => {
    try {
      if (app) assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      app = undefined;
      await dirs.cleanup();
    }
  });

  const screenText = () => page.evaluate(() => document.querySelector('[data-testid="terminal-widget"] .xterm-rows')?.textContent ?? '');
  const rowWith = (text) => page.locator('[data-testid="terminal-widget"] .xterm-rows > div', { hasText: new RegExp(`^${text}\\s*$`) });

  it('copies the selection as it is made', async () => {
    await page.locator('[data-testid="terminal-view"]').click();
    await page.keyboard.type('echo kelvor-$((6*7))-copied\n');
    const row = rowWith('kelvor-42-copied');
    await row.waitFor();
    await page.evaluate(() => navigator.clipboard.writeText('before'));
    const box = await row.boundingBox();
    await page.mouse.dblclick(box.x + 20, box.y + box.height / 2);
    const copied = await until(async () => {
      const v = await page.evaluate(() => navigator.clipboard.readText());
      return v !== 'before' ? v : null;
    });
    assert.equal(copied, 'kelvor-42-copied');
  });

  it('asks before pasting several lines', async () => {
    const paste = (text) =>
      page.evaluate((t) => {
        const area = document.querySelector('[data-testid="terminal-widget"] textarea');
        const data = new DataTransfer();
        data.setData('text/plain', t);
        area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
    await paste('echo kelvor-one\necho kelvor-two\n');
    const dialog = page.getByTestId('paste-confirm');
    await dialog.waitFor();
    assert.equal(await dialog.getByRole('heading').textContent(), 'Paste 2 lines?');
    assert.equal(await page.getByTestId('paste-confirm-preview').textContent(), 'echo kelvor-one\necho kelvor-two');
    await page.getByTestId('paste-confirm-cancel').click();
    await dialog.waitFor({ state: 'detached' });
    assert.ok(!(await screenText()).includes('kelvor-one'));

    await paste('echo kelvor-$((1+2))\necho kelvor-$((2+2))\n');
    await page.getByTestId('paste-confirm-ok').click();
    await page.getByTestId('paste-confirm').waitFor({ state: 'detached' });
    // The shell asked for bracketed paste: the pasted lines wait in its line editor until Enter.
    await until(async () => (await screenText()).includes('echo kelvor-$((2+2))'), 20_000);
    await page.locator('[data-testid="terminal-view"]').click();
    await page.keyboard.press('Enter');
    await until(async () => (await screenText()).includes('kelvor-4'), 20_000);
    assert.ok((await screenText()).includes('kelvor-3'));
  });

  it('with bracketed paste and the warning off, pasted lines run at once', async () => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('pref-bracketedPaste').click();
    await page.getByTestId('pref-warnMultiLinePaste').click();
    await until(() => page.evaluate(() => window.__kelvor.GetSetting('warnMultiLinePaste').then((v) => v === 'false')));
    await page.keyboard.press('Escape');
    await page.getByTestId('preferences').waitFor({ state: 'detached' });
    await page.evaluate(() => {
      const area = document.querySelector('[data-testid="terminal-widget"] textarea');
      const data = new DataTransfer();
      data.setData('text/plain', 'echo kelvor-$((3+4))\n');
      area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    // No Enter: unwrapped, the line end runs the line.
    await until(async () => (await screenText()).includes('kelvor-7'), 20_000);
    assert.equal(await page.getByTestId('paste-confirm').count(), 0);
  });
});
