// The lock screen against the real back end: secure mode with a 30-second
// timeout and a password set in the preferences locks after idling, refuses
// a wrong password and opens with the right one; Lock Now without a password
// opens on any key; nothing locks while secure mode is off.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { appPerTest, until } from './lib.mjs';

describe('lock screen', { timeout: 180_000 }, () => {
  let app;
  let page;

  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  const lockShown = () => page.getByTestId('lock-screen').count();

  it('locks after 30 idle seconds and asks for the password set in the dialog', async () => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('pref-secure_mode').click();
    await page.getByTestId('pref-secure-timeout').selectOption('30');
    await page.getByTestId('pref-password-new').fill('s3cret');
    await page.getByTestId('pref-password-confirm').fill('s3cret');
    await page.getByTestId('pref-password-save').click();
    await until(async () => (await page.getByTestId('pref-password-message').textContent()) === 'Password saved');
    assert.equal(await page.getByTestId('pref-password-clear').count(), 1);
    await page.keyboard.press('Escape');
    await page.getByTestId('preferences').waitFor({ state: 'detached' });

    // Left alone, the page locks (the timer runs 30 s from the last activity).
    const cover = page.getByTestId('lock-screen');
    await cover.waitFor({ timeout: 45_000 });
    assert.equal(await cover.getByRole('heading').textContent(), 'Session Locked');
    const field = page.getByTestId('lock-password');
    assert.equal(await field.getAttribute('placeholder'), 'Enter password to unlock');
    // The cover holds the keyboard.
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'lock-password');

    await field.fill('wrong');
    await field.press('Enter');
    await until(async () => (await page.getByTestId('lock-error').count()) > 0);
    assert.equal(await page.getByTestId('lock-error').textContent(), 'Incorrect password');
    assert.equal(await lockShown(), 1);

    await field.fill('s3cret');
    await page.getByTestId('lock-unlock').click();
    await cover.waitFor({ state: 'detached' });
  });

  it('Lock Now (Ctrl+Shift+L) locks only in secure mode; without a password any key unlocks', async () => {
    await page.locator('body').press('Control+Shift+L');
    assert.equal(await lockShown(), 0);
    await page.evaluate(() => window.__kelvor.SetSetting('secure_mode', 'true'));
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
    await page.locator('body').press('Control+Shift+L');
    const cover = page.getByTestId('lock-screen');
    await cover.waitFor();
    assert.equal(await cover.getAttribute('aria-label'), 'Unlock session');
    assert.match(await cover.textContent(), /Click anywhere or press any key to unlock/);
    await page.keyboard.press('x');
    await cover.waitFor({ state: 'detached' });
    await page.locator('body').press('Control+Shift+L');
    await cover.waitFor();
    await cover.click();
    await cover.waitFor({ state: 'detached' });
  });

  it('locks at once when the window loses the focus, with lock on focus loss', async () => {
    await page.evaluate(async () => {
      await window.__kelvor.SetSetting('secure_mode', 'true');
      await window.__kelvor.SetSetting('secure_timeout', '1800');
    });
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]', { state: 'attached' });
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.equal(await lockShown(), 0);
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('pref-secure_lost_focus').click();
    await until(() => page.evaluate(() => window.__kelvor.GetSetting('secure_lost_focus').then((v) => v === 'true')));
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.getByTestId('lock-screen').waitFor();
  });
});
