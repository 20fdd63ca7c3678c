// The preferences dialog against the real back end: theme and language kept
// across a reload, toggles writing their keys, the font scaling at once.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { appPerTest, until, waitReady } from './lib.mjs';

describe('preferences dialog', { timeout: 120_000 }, () => {
  let app;
  let page;

  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  const setting = (key) => page.evaluate((k) => window.__kelvor.GetAllSettings().then((m) => m[k]), key);
  const openPrefs = async () => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('pref-language').waitFor();
    return page.getByTestId('preferences');
  };

  it('switches theme and language in the dialog and keeps both after a reload', async () => {
    const prefs = await openPrefs();
    await page.getByTestId('pref-theme-light').click();
    await until(async () => (await page.evaluate(() => document.documentElement.className)).includes('theme-light'));
    assert.equal(await page.getByTestId('pref-theme-light').getAttribute('aria-pressed'), 'true');
    await page.getByTestId('pref-language').selectOption('ja');
    // The open dialog follows at once.
    await until(async () => (await prefs.getByRole('heading', { level: 2 }).textContent()) !== 'Settings');
    const heading = await prefs.getByRole('heading', { level: 2 }).textContent();
    assert.equal(await setting('appTheme'), 'light');
    assert.equal(await setting('language'), 'ja');

    await page.reload();
    await waitReady(page);
    await until(async () => (await page.evaluate(() => document.documentElement.className)).includes('theme-light'));
    await until(async () => (await page.evaluate(() => document.documentElement.lang)) === 'ja');
    await openPrefs();
    assert.equal(await page.getByTestId('preferences').getByRole('heading', { level: 2 }).textContent(), heading);
    assert.equal(await page.getByTestId('pref-language').inputValue(), 'ja');
  });

  it('toggles write their keys from the defaults, and every section is there', async () => {
    const prefs = await openPrefs();
    const h3 = await prefs.locator('h3').allTextContents();
    assert.deepEqual(h3, ['General', 'Editor', 'Terminal', 'Clipboard', 'Sound', 'Startup', 'Privacy & Security', 'Integrations']);
    await page.getByTestId('pref-copyOnSelect').click();
    await page.getByTestId('pref-trimOnCopy').click();
    await page.getByTestId('pref-bell-visual').click();
    await page.getByTestId('pref-editor-theme').selectOption('nord');
    await until(async () => (await setting('editorTheme')) === 'nord');
    assert.equal(await setting('copyOnSelect'), 'true');
    assert.equal(await setting('trimOnCopy'), 'false');
    assert.equal(await setting('termBell'), 'visual');
    assert.equal(await page.getByTestId('pref-trimOnCopy').getAttribute('aria-checked'), 'false');

    // The privacy block appears with secure mode.
    assert.equal(await page.getByTestId('pref-secure-timeout').count(), 0);
    await page.getByTestId('pref-secure_mode').click();
    await page.getByTestId('pref-secure-timeout').waitFor();
    await page.getByTestId('pref-password-new').fill('one');
    await page.getByTestId('pref-password-confirm').fill('two');
    await page.getByTestId('pref-password-save').click();
    assert.equal(await page.getByTestId('pref-password-message').textContent(), 'Passwords do not match');
    assert.equal(await setting('secure_password'), '');
  });

  it('applies the UI font size at once and after a restart', async () => {
    await openPrefs();
    await page.getByTestId('pref-font-size').selectOption('16');
    await until(async () => (await page.evaluate(() => document.documentElement.style.getPropertyValue('--font-base'))) === '114');
    await page.reload();
    await waitReady(page);
    await until(async () => (await page.evaluate(() => document.documentElement.style.getPropertyValue('--font-base'))) === '114');
  });
});
