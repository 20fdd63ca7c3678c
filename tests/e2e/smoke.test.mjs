// Smoke test of the real back end and the built page in Chromium:
//   build/kelvorssh --serve --port 0   (or $KELVORSSH_BIN)
// with a fresh HOME, the page loading its data over the bridge, a host saved
// through the bridge surviving a reload, and a clean exit on SIGTERM. The page
// is frontend/dist (through a proxy when the back end holds an older copy).

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  Backend,
  TempDirs,
  backendBin,
  hostRows,
  launchBrowser,
  presetSettings,
  pageAddress,
  waitReady,
  watchPage,
} from './lib.mjs';

describe('KelvorSSH served to a browser', { timeout: 120_000 }, () => {
  const dirs = new TempDirs();
  let backend;
  let address;
  let site;
  let context;
  let page;
  let seen;

  before(async () => {
    const home = await dirs.make('home');
    const configHome = await dirs.make('config');
    backend = Backend.start({ bin: backendBin(), home, configHome });
    address = await backend.address();
    // The fresh install as it was before terminals opened at start.
    await presetSettings(address, { autoOpenTerminal: 'false' });
    site = await pageAddress(address);
    ({ context, page } = await launchBrowser(await dirs.make('profile')));
    seen = watchPage(page, site.origin);
  });

  after(async () => {
    try {
      await context?.close();
      await site?.close();
    } finally {
      try {
        await backend?.stop();
      } finally {
        await dirs.cleanup();
      }
    }
  });

  it('loads the hosts and settings of a fresh install', async () => {
    await page.goto(site.url);
    await waitReady(page);

    assert.match(await page.getByTestId('title-bar').textContent(), /KelvorSSH\s*v1\.0\.4/);
    await page.getByTestId('welcome-view').waitFor();
    const rows = await hostRows(page);
    assert.equal(rows.length, 1, `expected one host, got ${JSON.stringify(rows)}`);
    assert.equal(rows[0].authType, 'local');
    assert.equal(rows[0].host, 'localhost');
    assert.match(rows[0].address, /(^|@)localhost$/);
    assert.equal(await page.getByTestId('status-connected').textContent(), '0 connected');

    const settings = await page.evaluate(() => window.__kelvor.GetAllSettings());
    assert.equal(settings.theme, 'dark', `settings: ${JSON.stringify(settings)}`);
  });

  it('talks to the back end over /bridge with the token from the address', () => {
    const expected = `${site.origin.replace(/^http/, 'ws')}/bridge?token=${encodeURIComponent(address.token)}&batch=1&binary=1`;
    assert.deepEqual(seen.webSockets, [expected]);
  });

  it('draws with the bundled font on the dark background', async () => {
    const look = await page.evaluate(async () => {
      await document.fonts.ready;
      return {
        background: getComputedStyle(document.body).backgroundColor,
        themed: document.documentElement.classList.contains('theme-dark'),
        family: getComputedStyle(document.body).fontFamily,
        geistLoaded: [...document.fonts].some((f) => f.family.includes('Geist') && f.status === 'loaded'),
      };
    });
    assert.equal(look.background, 'rgb(35, 39, 48)');
    assert.ok(look.themed, 'the root has no theme-dark class');
    assert.match(look.family, /^"?Geist Variable"?/);
    assert.ok(look.geistLoaded, 'no Geist face was loaded');
  });

  it('lists a host saved through the bridge after a reload', async () => {
    const cfg = {
      name: 'e2e box',
      host: 'e2e.example.test',
      port: 2222,
      username: 'tester',
      auth_type: 'password',
      password: 'not-a-real-secret',
    };
    const id = await page.evaluate((c) => window.__kelvor.SaveHost(c), cfg);
    assert.equal(typeof id, 'string');
    assert.ok(id.length > 0, 'SaveHost returned an empty id');

    const stored = await page.evaluate((hid) => window.__kelvor.GetHost(hid), id);
    assert.deepEqual(
      { name: stored.name, host: stored.host, port: stored.port, username: stored.username, auth_type: stored.auth_type },
      { name: cfg.name, host: cfg.host, port: cfg.port, username: cfg.username, auth_type: cfg.auth_type },
    );

    await page.reload();
    await waitReady(page);
    const rows = await hostRows(page);
    assert.equal(rows.length, 2, `expected two hosts, got ${JSON.stringify(rows)}`);
    const row = rows.find((r) => r.id === id);
    assert.ok(row, `no row for host ${id}: ${JSON.stringify(rows)}`);
    assert.equal(row.address, 'tester@e2e.example.test');
    assert.equal(row.authType, 'password');
    assert.equal(row.name, 'e2e box');
  });

  it('rejects a failing call with the back end error text', async () => {
    const message = await page.evaluate(() =>
      window.__kelvor.GetHost('no-such-host').then(
        () => null,
        (err) => (err instanceof Error ? err.message : `not an Error: ${String(err)}`),
      ),
    );
    assert.ok(message !== null, 'GetHost of an unknown id succeeded');
    assert.match(message, /not found/i);
  });

  it('fetched nothing from outside the back end and raised no page errors', () => {
    assert.deepEqual(seen.outsideRequests, []);
    assert.deepEqual(seen.pageErrors, []);
    assert.deepEqual(seen.consoleErrors, []);
  });

  it('exits with code 0 on SIGTERM', async () => {
    await context.close();
    context = undefined;
    await site.close();
    backend.child.kill('SIGTERM');
    const { code, signal } = await backend.waitExit(15_000);
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, backend.output);
  });
});
