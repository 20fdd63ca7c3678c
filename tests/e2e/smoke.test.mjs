// Smoke test of the real back end and the built page in Chromium:
//   build/kelvorssh --serve --port 0   (or $KELVORSSH_BIN)
// with a fresh HOME, the page loading its data over the bridge, a host saved
// through the bridge surviving a reload, and a clean exit on SIGTERM.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  Backend,
  TempDirs,
  backendBin,
  hostRows,
  launchBrowser,
  settingsTable,
  waitReady,
  watchPage,
} from './lib.mjs';

describe('KelvorSSH served to a browser', { timeout: 120_000 }, () => {
  const dirs = new TempDirs();
  let backend;
  let address;
  let context;
  let page;
  let seen;

  before(async () => {
    const home = await dirs.make('home');
    const configHome = await dirs.make('config');
    backend = Backend.start({ bin: backendBin(), home, configHome });
    address = await backend.address();
    ({ context, page } = await launchBrowser(await dirs.make('profile')));
    seen = watchPage(page, address.origin);
  });

  after(async () => {
    try {
      await context?.close();
    } finally {
      try {
        await backend?.stop();
      } finally {
        await dirs.cleanup();
      }
    }
  });

  it('loads the hosts and settings of a fresh install', async () => {
    await page.goto(address.url);
    await waitReady(page);

    assert.equal(await page.textContent('h1'), 'KelvorSSH');
    const rows = await hostRows(page);
    assert.equal(rows.length, 1, `expected one host, got ${JSON.stringify(rows)}`);
    assert.equal(rows[0].authType, 'local');
    assert.equal(rows[0].auth, 'local');
    assert.equal(rows[0].host, 'localhost');
    assert.match(rows[0].address, /(^|@)localhost(:\d+)?$/);

    const settings = await settingsTable(page);
    assert.equal(settings.theme, 'dark', `settings: ${JSON.stringify(settings)}`);
  });

  it('talks to the back end over /bridge with the token from the address', () => {
    const expected = `ws://127.0.0.1:${address.port}/bridge?token=${encodeURIComponent(address.token)}`;
    assert.deepEqual(seen.webSockets, [expected]);
  });

  it('draws with the bundled font on the dark background', async () => {
    const look = await page.evaluate(async () => {
      await document.fonts.ready;
      return {
        background: getComputedStyle(document.body).backgroundColor,
        family: getComputedStyle(document.body).fontFamily,
        geistLoaded: [...document.fonts].some((f) => f.family.includes('Geist') && f.status === 'loaded'),
      };
    });
    assert.equal(look.background, 'rgb(24, 24, 27)');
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
    assert.equal(row.address, 'tester@e2e.example.test:2222');
    assert.equal(row.auth, 'password');
    assert.ok(row.text.includes('e2e box'), row.text);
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
    backend.child.kill('SIGTERM');
    const { code, signal } = await backend.waitExit(15_000);
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, backend.output);
  });
});
